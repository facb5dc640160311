// Scene files: a good one builds through the registry; each class of bad data gives its
// precise error and builds nothing.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/scene/scene_documents.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/widgets.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

// Feeds JSON text and scratch files to SceneLoader, then compares what stands in the world, or the
// exact error lines, with what the text should give. Panel and Hooked are the components that text
// names, and the registration at the end of the file makes them known to the loader. The
// SceneFiles tests mostly build straight from strings; the Prefabs tests write files into a folder
// of their own, then build them by path or register the folder and load scenes by name. Failures
// of a build come back in its result, while those of a load by name are read from Errors().
struct Panel : Component {
    ObjectRef other;
    Ref<Text> label;
    std::vector<ObjectRef> items;
    Material* look = nullptr;
    int count = 0;
    float speed = 0;
    Color tint;
    Event onHit;
    // Listed under KERB_STATE and not KERB_FIELDS, so scene text that sets it is refused; the
    // "state field" case rests on that.
    int created = 0;
    // Starts at -1, a value no scene here gives to count, so a created hook that never ran can be
    // told from one that ran too early and saw 0.
    int countAtCreate = -1;
    void OnCreate() override { countAtCreate = count; }
    // Adds instead of setting, so the result shows both the starting count and the bound argument:
    // 3 from the file and 5 from the binding make 8.
    void Hit(int v) { count += v; }

    // The names listed here are the keys scene text uses and the names the error lines print, so
    // renaming a field also means changing the JSON and the expected messages below.
    KERB_DECLARE(Panel, KERB_FIELDS(other, label, items, look, count, speed, tint, onHit),
                 KERB_STATE(created), KERB_OPS(Hit))
};

// Says when its hooks run, so that a test sees which scene went and came, in what order.
struct Hooked : Component {
    // One list for the whole process, shared by every Hooked in every scene. It is returned by
    // reference so that a test can clear it before the step it wants to watch.
    static std::vector<std::string>& Said() {
        static std::vector<std::string> said;
        return said;
    }
    void OnCreate() override { Said().push_back("create " + gameObject().name()); }
    void OnDestroy() override { Said().push_back("destroy " + gameObject().name()); }
    KERB_DECLARE(Hooked)
};

// Shows each way to point at something: "$win" goes by id, "HUD/Label" by path, "Hub" by a root's
// plain name and "Red" through the asset table. Loose is written at the top level but names HUD as
// its parent, so its path becomes HUD/Loose.
constexpr const char* kGood = R"({
  "scene": "Test",
  "assets": {"materials": {"Red": {"colors": {"_Color": [1, 0, 0, 1]}}}},
  "objects": [
    {"name": "HUD", "children": [
      {"name": "Label", "components": [{"type": "Text", "fields": {"text": "hi"}}]},
      {"name": "Win", "id": "win", "active": false}
    ]},
    {"name": "Hub", "tag": "MAIN", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Panel", "fields": {
        "other": "$win", "label": "HUD/Label", "items": ["HUD", "HUD/Label"], "look": "Red",
        "count": 3, "speed": 2, "tint": [0, 1, 0],
        "onHit": [{"target": "Hub", "type": "Panel", "op": "Hit", "arg": 5}]}}]},
    {"name": "Loose", "parent": "HUD"}
  ]
})";

using SceneFiles = TestWorld;

TEST_F(SceneFiles, GoodFileBuildsObjectsComponentsAndReferences) {
    auto r = SceneLoader::BuildText(world, kGood, "test.json");
    ASSERT_TRUE(r.ok()) << r.Summary();
    auto* hub = world.FindWithTag("MAIN");
    ASSERT_NE(hub, nullptr);
    EXPECT_NEAR(hub->position().y, 2, 1e-5);
    auto* p = hub->GetComponent<Panel>();
    EXPECT_EQ(p->countAtCreate, 3);  // fields are in place before the created hook
    // Win is switched off in the file, so this also shows that a reference and FindAny both reach
    // inactive objects.
    EXPECT_EQ(p->other.get(), world.FindAny("HUD/Win"));
    // Two nulls would satisfy the comparison above, so it matters that the object itself is looked
    // into here.
    EXPECT_FALSE(p->other->ActiveInHierarchy());
    EXPECT_EQ(p->label->text(), "hi");
    EXPECT_EQ(p->items.size(), 2u);
    EXPECT_EQ(p->look->GetColor(), Color::Red());
    // The file gives three numbers for the tint; the alpha left out becomes 1.
    EXPECT_EQ(p->tint, (Color{0, 1, 0, 1}));
    EXPECT_NE(world.FindAny("HUD/Loose"), nullptr);
    // Runs the binding read from the file: Hit on Hub's own Panel with 5, so count goes from 3 to
    // 8.
    p->onHit.Invoke();
    EXPECT_EQ(p->count, 8);
}

// One row of a table of faults, used by the plain scene test and the prefab test. An error line
// reads file, line, object, place, message, with "-" where no object or place applies. Only the
// first error is compared, so a row's text may hold further faults.
struct BadCase {
    const char* name;
    std::string text;
    std::string error;  // the whole first error line
};

std::string Obj(const std::string& fields) {
    return R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Panel", "fields": )" +
           fields + "}]}]}";
}

// An object named Crate with one component.
std::string Physical(const std::string& component) {
    // Takes the whole component object, type and fields together, unlike Obj, which takes the
    // fields alone.
    return R"({"objects": [{"name": "Crate", "components": [)" + component + "]}]}";
}

TEST_F(SceneFiles, BadFilesGiveTheirErrorAndBuildNothing) {
    const BadCase cases[] = {
        {"malformed", "{\"objects\": [\n  {\"name\": \"A\",]\n}",
         "f.json:2: -: -: malformed JSON: syntax error while parsing object key - unexpected ']'; "
         "expected string literal"},
        {"unknown type", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "f.json:1: A: Nope: unknown component type \"Nope\""},
        {"unknown field", Obj(R"({"colour": 1})"),
         "f.json:1: B: Panel.colour: unknown field of Panel"},
        // A slip of a letter or two is answered with the one name meant.
        {"misspelt type", R"({"objects": [{"name": "A", "components": [{"type": "Panle"}]}]})",
         "f.json:1: A: Panle: unknown component type \"Panle\"; did you mean \"Panel\"?"},
        {"misspelt field", Obj(R"({"cuont": 1})"),
         "f.json:1: B: Panel.cuont: unknown field of Panel; did you mean \"count\"?"},
        {"misspelt key", R"({"objects": [{"name": "A", "postion": [0, 0, 1]}]})",
         "f.json:1: A: postion: unknown key; did you mean \"position\"?"},
        {"misspelt reference", Obj(R"({"other": "AA"})"),
         "f.json:1: B: Panel.other: dangling reference: no object \"AA\" in this file; did you "
         "mean \"A\"?"},
        {"misspelt asset",
         R"({"assets": {"materials": {"Red": {}}}, "objects": [{"name": "B", "components": [
           {"type": "Panel", "fields": {"look": "Redd"}}]}]})",
         "f.json:2: B: Panel.look: unknown material \"Redd\" (not in the asset table); did you "
         "mean \"Red\"?"},
        {"state field", Obj(R"({"count": 1, "created": 2})"),
         "f.json:1: B: Panel.created: Panel computes this field; a scene cannot set it"},
        {"wrong type", Obj(R"({"count": "three"})"),
         "f.json:1: B: Panel.count: expected a whole number, got \"three\""},
        {"dangling object", Obj(R"({"other": "Nowhere/X"})"),
         "f.json:1: B: Panel.other: dangling reference: no object \"Nowhere/X\" in this file"},
        {"dangling component", Obj(R"({"label": "A"})"),
         "f.json:1: B: Panel.label: dangling reference: object \"A\" has no Text component"},
        {"unknown asset", Obj(R"({"look": "Blue"})"),
         "f.json:1: B: Panel.look: unknown material \"Blue\" (not in the asset table)"},
        {"parent cycle",
         R"({"objects": [{"name": "A", "id": "a", "parent": "$b"}, {"name": "B", "id": "b", "parent": "$a"}]})",
         "f.json:1: A: parent: parent cycle"},
        {"duplicate id", R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})",
         "f.json:1: B: id: duplicate id \"x\" (also on A)"},
        {"deep nesting", std::string(100, '[') + std::string(100, ']'),
         "f.json:1: -: -: nested deeper than 64 levels"},
        {"huge number", Obj(R"({"speed": 1e300})"),
         "f.json:1: B: Panel.speed: expected a number within float range, got 1e+300"},
        {"bad binding", Obj(R"({"onHit": [{"target": "A", "op": "Hit"}]})"),
         "f.json:1: B: Panel.onHit: binding 0: no operation Hit on object \"A\""},
        {"not an object", "[1, 2]", "f.json:1: -: -: the file must hold a JSON object"},
        // Bodies and volumes physics could not move or resolve.
        {"zero mass", Physical(R"({"type": "Rigidbody", "fields": {"mass": 0}})"),
         "f.json:1: Crate: Rigidbody.mass: a mass must be above 0"},
        {"negative mass", Physical(R"({"type": "Rigidbody", "fields": {"mass": -5}})"),
         "f.json:1: Crate: Rigidbody.mass: a mass must be above 0"},
        {"flat box", Physical(R"({"type": "BoxCollider", "fields": {"size": [2, 0, 1]}})"),
         "f.json:1: Crate: BoxCollider.size: every edge of a box must be above 0"},
        {"inside-out sphere", Physical(R"({"type": "SphereCollider", "fields": {"radius": -1}})"),
         "f.json:1: Crate: SphereCollider.radius: a radius must be above 0"},
        {"velocity past float",
         Physical(R"({"type": "Rigidbody", "fields": {"velocity": [1e39, 0, 0]}})"),
         "f.json:1: Crate: Rigidbody.velocity: expected [x, y, z], got [1e+39,0,0]"},
        {"position not a number", R"({"objects": [{"name": "Crate", "position": [0, null, 0]}]})",
         "f.json:1: Crate: position: must be [x, y, z] of finite numbers"},
    };
    for (auto& c : cases) {
        // Counted afresh for each row, as all rows share one world; objects left behind are then
        // blamed on the row that left them.
        size_t before = world.objectCount();
        auto r = SceneLoader::BuildText(world, c.text, "f.json");
        // Must stop the test and not just note the failure, because the next line reads the first
        // error, which a successful build would not have.
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.errors[0].ToString(), c.error) << c.name;
        EXPECT_EQ(world.objectCount(), before) << c.name << ": nothing half-built";
    }
}

// A designer finds the fault by its line: the value at fault, in the file it is in, whatever
// the file's line ends or byte-order mark. The file is mended stage by stage, as the loader
// stops at the first stage with faults (objects, then components, then fields).
TEST_F(SceneFiles, FaultsNameTheLineOfTheValueAtFault) {
    const std::string text = R"({"objects": [
  {"name": "A", "colour": 1},
  {"name": "B", "components": [
    {"type": "Text"},
    {"type": "Panel", "fields": {
      "count": 1,
      "label": "A",
      "speed": "fast", "tint": [1, 0, 0]}},
    {"type": "Nope"}
  ]},
  {"name": "C", "id": "c"}, {"name": "E", "id": "c"},
  {"name": "D", "components": [{"type": "Panel", "fields": {"count": 1, "count": "two"}}]}
]})";
    // Each mend is a pair of old and new text, applied to the first match. The errors are the full
    // list in order, so an extra or missing one fails the test.
    struct Stage {
        std::vector<std::pair<std::string, std::string>> mend;  // before this stage's load
        std::vector<std::string> errors;
    };
    const Stage stages[] = {
        {{},
         {"f.json:2: A: colour: unknown key", "f.json:11: E: id: duplicate id \"c\" (also on C)"}},
        {{{R"("colour": 1)", R"("tag": "x")"}, {R"({"name": "E", "id": "c"})", R"({"name": "E"})"}},
         {"f.json:9: B: Nope: unknown component type \"Nope\""}},
        {{{R"("Nope")", R"("Text")"}},
         {"f.json:7: B: Panel.label: dangling reference: object \"A\" has no Text component",
          "f.json:8: B: Panel.speed: expected a number, got \"fast\"",
          "f.json:12: D: Panel.count: expected a whole number, got \"two\""}},  // the last count
    };
    auto crlf = [](std::string s) {
        // Each replacement turns one character into two, so the search must go on two places
        // further. A step of one would land on the "\n" just written and find it again without
        // end. In "a\nb" the match is at 1 and the next search starts at 3, on the b.
        for (size_t i = 0; (i = s.find('\n', i)) != std::string::npos; i += 2)
            s.replace(i, 1, "\r\n");
        return s;
    };
    // The copy is needed: mends pile up in variant from stage to stage, and the next form of the
    // text must start unmended. All three forms must give the same line numbers, so "\r\n" counts
    // as one line end and the three mark bytes as none.
    for (std::string variant : {text, crlf(text), "\xEF\xBB\xBF" + text}) {
        for (auto& stage : stages) {
            // The old text must be present, since replace throws when given the position of a
            // failed find. No mend contains a line break, so each matches in the "\r\n" form too
            // and leaves the line numbers as they were.
            for (auto& [from, to] : stage.mend)
                variant.replace(variant.find(from), from.size(), to);
            auto r = SceneLoader::BuildText(world, variant, "f.json");
            std::vector<std::string> got;
            for (auto& e : r.errors)
                got.push_back(e.ToString());
            EXPECT_EQ(got, stage.errors) << r.Summary();
        }
    }
}

// A file saved again between its parse and the look for a fault's line gives no line, never
// a wrong turn or a throw.
TEST_F(SceneFiles, AFaultsLineInATextChangedSinceIsNoneNotACrash) {
    // The raw string keeps the backslash, so it is the JSON parser that turns the key into "aA".
    const auto doc = nlohmann::json::parse(R"({"a\u0041": [1, {"b": 2}]})");
    // The value is named by its address inside doc, so doc has to stay alive and unchanged while b
    // is in use.
    const auto* b = &doc["aA"][1]["b"];
    // The same JSON spread over three lines, with the 2 on the third. The key is still escaped in
    // this text, so it has to be decoded before it can match "aA".
    EXPECT_EQ(scene_documents::LineOfValue("{\"a\\u0041\":\n [1,\n {\"b\": 2}]}", doc, b), 3);
    // In turn: a broken escape in the key, a number where the array was, a text cut inside the
    // array, an array in place of the object, and nothing at all. The answer 0 means no line, as
    // real lines count from 1.
    for (std::string_view changed :
         {R"({"a\q": [1, {"b": 2}]})", R"({"aA": 5})", R"({"aA": [)", R"([1, 2])", ""})
        EXPECT_EQ(scene_documents::LineOfValue(changed, doc, b), 0) << changed;
}

// Names come from the files' opening {"scene": ...} without parsing the rest: a doubled or
// misnamed scene is told at registration, a file cut after its name when it loads.
TEST_F(SceneFiles, AFolderWithDoubledOrMisnamedFilesIsToldAtRegistrationACutOneAtItsLoad) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / "kerb-scene-folder";
    // The folder's name is the same on each run, and a failed ASSERT leaves the test before the
    // removal at its end, so files from an earlier run may still be here.
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto write = [&](const char* name, std::string_view text) {
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before anything reads it.
        std::ofstream(dir / name) << text;
    };
    write("a_city.json", R"({"scene": "City", "objects": []})");
    write("b_city_copy.json", "\n" R"({"scene": "City", "objects": []})");
    write("c_cut.json", R"({"scene": "Cut", "objects": [{"name": )");
    write("d_named.json", R"({"scene": 5, "objects": []})");
    write("e_plain.json", R"({"objects": []})");
    write("f_cut_plain.json", R"({"objects": [)");
    write("g_spaced.json", "\n  {\n  \"scene\" :\t\"Spaced\" ,\"objects\": []}");
    write("h_escaped.json", R"({"scene": "Caf\u00e9", "objects": []})");
    SceneLoadResult errors;
    auto names = SceneLoader::RegisterFolder(world, dir.string(), &errors);
    // Five names from eight files, in the order of the files and not of the names. The copy, the
    // numeric name and the cut file without a name add none; Cut is listed although its file
    // breaks off later.
    EXPECT_EQ(names, (std::vector<std::string>{"City", "Cut", "e_plain", "Spaced", "Caf\u00e9"}));
    ASSERT_EQ(errors.errors.size(), 3u) << errors.Summary();
    EXPECT_EQ(errors.errors[0].ToString(),
              (dir / "b_city_copy.json").string() +
                  ":2: -: scene: scene \"City\" is declared by a_city.json too");
    EXPECT_EQ(errors.errors[1].ToString(),
              (dir / "d_named.json").string() + ":1: -: scene: must be a scene name");
    EXPECT_EQ(errors.errors[2].file, (dir / "f_cut_plain.json").string());
    EXPECT_NE(errors.errors[2].message.find("malformed JSON"), std::string::npos);

    // LoadSceneNow gives only true or false, so the reason has to be read from Errors().
    EXPECT_FALSE(world.LoadSceneNow("Cut"));
    ASSERT_FALSE(Errors().empty());
    EXPECT_NE(Errors().back().find((dir / "c_cut.json").string() + ":1: -: -: malformed JSON"),
              std::string::npos)
        << Errors().back();

    SceneLoadResult missing;
    // A folder that does not exist gives no names and an error in the result, not an exception.
    EXPECT_TRUE(SceneLoader::RegisterFolder(world, (dir / "nope").string(), &missing).empty());
    EXPECT_FALSE(missing.ok());
    fs::remove_all(dir);
}

// Prefabs: files in a scratch scene folder, so that scene text names them as the game does.
class Prefabs : public TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        // The process id and the test's name keep tests that run at the same time, in one process
        // or several, out of each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("kerb-prefab-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Makes the scene folder and its prefabs folder in one go; it must come before the first
        // Write, as opening a file for writing does not create folders.
        std::filesystem::create_directories(dir_ / "prefabs");
        // The tests below count on these details: Bulb has a Text, Shade has no component, count
        // starts at 1 and the binding adds 2. Inside the file, objects are named from the prefab's
        // own root, as in "Lamp/Bulb", whatever an instance is called later.
        Write("prefabs/lamp.json", R"({"comment": "a lamp on a post", "object": {
          "name": "Lamp", "tag": "Prop", "position": [1, 0, 0],
          "components": [{"type": "Panel", "fields": {
            "other": "Lamp/Bulb", "count": 1, "items": ["Lamp", "Lamp/Bulb"],
            "onHit": [{"target": "Lamp", "op": "Hit", "arg": 2}]}}],
          "children": [{"name": "Bulb", "components": [{"type": "Text", "fields": {"text": "on"}}]},
                       {"name": "Shade"}]}})");
    }
    void TearDown() override {
        std::error_code ec;
        // The form with an error code does not throw when removal fails, so the base class's
        // TearDown still runs.
        std::filesystem::remove_all(dir_, ec);
        TestWorld::TearDown();
    }
    // Writing to a name already used replaces the whole file, which is how tests change a scene or
    // prefab between loads.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
    }
    // Takes the entries of the objects array, separated by commas, and returns the path to build
    // from. Each call overwrites the same scene.json, so a path from an earlier call leads to the
    // newest text.
    std::string Scene(const std::string& objects) {
        Write("scene.json", R"({"objects": [)" + objects + "]}");
        return (dir_ / "scene.json").string();
    }
    // Gives the full path, the form in which error lines name a file.
    std::string In(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(Prefabs, InstancesAreBuiltWithTheirOwnNamesPlacesFieldsAndChildren) {
    // The first instance changes nothing and shows the prefab's own values. The second changes its
    // name, place, active flag, two components and one child, and adds a child, so each check
    // below can set the changed copy against the plain one.
    auto r = SceneLoader::Build(world, Scene(R"(
        {"name": "Street", "children": [
          {"prefab": "prefabs/lamp.json"},
          {"prefab": "prefabs/lamp.json", "name": "Lamp2", "position": [5, 0, 0], "active": false,
           "overrides": [{"type": "Panel", "fields": {"count": 7, "other": "Street/Lamp"}},
                         {"object": "Bulb", "type": "Text", "fields": {"text": "off"}}],
           "off": ["Shade"],
           "children": [{"name": "Sign", "components": [{"type": "Text"}]}]}]})"));
    ASSERT_TRUE(r.ok()) << r.Summary();
    SceneObject* a = world.FindAny("Street/Lamp");
    SceneObject* b = world.FindAny("Street/Lamp2");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->tag(), "Prop");
    EXPECT_NEAR(a->localPosition().x, 1, 1e-6);
    EXPECT_NEAR(b->localPosition().x, 5, 1e-6);
    EXPECT_FALSE(b->activeSelf());
    // References inside a prefab name each instance's own objects.
    auto* pa = a->GetComponent<Panel>();
    auto* pb = b->GetComponent<Panel>();
    EXPECT_EQ(pa->other.get(), world.FindAny("Street/Lamp/Bulb"));
    EXPECT_EQ(pa->items[1].get(), world.FindAny("Street/Lamp/Bulb"));
    EXPECT_EQ(pa->count, 1);
    // Overrides resolve in the instancing file; the rest comes from the prefab.
    EXPECT_EQ(pb->other.get(), a);
    EXPECT_EQ(pb->count, 7);
    // "Lamp" in the prefab's list means the prefab's root, so here it is b, although b is called
    // Lamp2. The same word in the override's "Street/Lamp" is read in the scene and means a.
    EXPECT_EQ(pb->items[0].get(), b);
    EXPECT_EQ(world.FindAny("Street/Lamp2/Bulb")->GetComponent<Text>()->text(), "off");
    EXPECT_EQ(world.FindAny("Street/Lamp/Bulb")->GetComponent<Text>()->text(), "on");
    EXPECT_FALSE(world.FindAny("Street/Lamp2/Shade")->activeSelf());
    EXPECT_TRUE(world.FindAny("Street/Lamp/Shade")->activeSelf());
    // Bulb and Shade come from the prefab and Sign from the instance, whose own children follow,
    // so Sign has index 2. The ASSERT keeps GetChild from being asked for a child that is not
    // there.
    ASSERT_EQ(b->childCount(), 3);
    EXPECT_EQ(b->GetChild(2)->name(), "Sign");
    // The override set 7 and the prefab's binding adds 2, giving 9. Had it reached the other lamp,
    // pa's count would now be 3.
    pb->onHit.Invoke();
    EXPECT_EQ(pb->count, 9);  // the binding targets its own instance
    EXPECT_EQ(pa->count, 1);
}

// A prefab whose root is an instance of another, with a child of its own: its instances get
// the inner prefab's children and components and that child, under their own name and place.
TEST_F(Prefabs, APrefabsRootMayItselfBeAnInstance) {
    // Two layers of change: this file renames and moves the lamp, and the scene below may rename
    // and move the result again. The outermost value given wins.
    Write("prefabs/post.json",
          R"({"object": {"prefab": "prefabs/lamp.json", "name": "Post", "position": [0, 0, 2],
                         "children": [{"name": "Flag"}]}})");
    auto r = SceneLoader::Build(world, Scene(R"(
        {"prefab": "prefabs/post.json"},
        {"prefab": "prefabs/post.json", "name": "Post2", "position": [3, 0, 0]})"));
    ASSERT_TRUE(r.ok()) << r.Summary();
    for (const char* name : {"Post", "Post2"}) {
        SceneObject* post = world.FindAny(name);
        ASSERT_TRUE(post) << name;
        ASSERT_TRUE(post->GetComponent<Panel>()) << name;
        EXPECT_EQ(post->GetComponent<Panel>()->other.get(), post->Find("Bulb")) << name;
        // Bulb and Shade from the lamp and Flag from the post.
        EXPECT_EQ(post->childCount(), 3) << name;
        EXPECT_TRUE(post->Find("Flag")) << name;
    }
    // Post keeps the place given in post.json, not the lamp's own [1, 0, 0]; Post2 takes the one
    // given in the scene.
    EXPECT_NEAR(world.FindAny("Post")->localPosition().z, 2, 1e-6);
    EXPECT_NEAR(world.FindAny("Post2")->localPosition().x, 3, 1e-6);
}

TEST_F(Prefabs, FaultsNameTheFileTheyAreIn) {
    Write("prefabs/bad.json", R"({"object": {"name": "Bad", "components": [
        {"type": "Panel", "fields": {"count": "x", "other": "Street/Lamp"}}]}})");
    Write("prefabs/loop.json",
          R"({"object": {"name": "Loop", "children": [{"prefab": "prefabs/loop.json"}]}})");
    Write("prefabs/two.json", R"({"objects": []})");
    const std::string prefab = In("prefabs/bad.json");
    const std::string scene = In("scene.json");
    // The file blamed is the one holding the bad text: a wrong value in an override is the scene's
    // fault, one in the prefab's fields is the prefab's. Objects in an instance are named from its
    // root, as in "Lamp/Bulb". In "Loop/?" the question mark stands for a child with no name of
    // its own, whose prefab could not be opened up to supply one.
    const BadCase cases[] = {
        {"fault inside the prefab", R"({"prefab": "prefabs/bad.json"})",
         prefab + ":2: Bad: Panel.count: expected a whole number, got \"x\""},
        {"unknown field in an override",
         R"({"prefab": "prefabs/lamp.json", "overrides": [{"type": "Panel", "fields": {"nope": 1}}]})",
         scene + ":1: Lamp: Panel.nope: unknown field of Panel"},
        {"wrong value in an override",
         R"({"prefab": "prefabs/lamp.json", "overrides": [{"object": "Bulb", "type": "Text", "fields": {"text": 3}}]})",
         scene + ":1: Lamp/Bulb: Text.text: expected a string, got 3"},
        {"override of a missing object",
         R"({"prefab": "prefabs/lamp.json", "overrides": [{"object": "Wick", "type": "Text"}]})",
         scene + ":1: Lamp/Wick: overrides: no such object in this instance"},
        {"override of a missing component",
         R"({"prefab": "prefabs/lamp.json", "overrides": [{"object": "Shade", "type": "Text"}]})",
         scene + ":1: Lamp/Shade: Text: the prefab has no Text component here"},
        {"switching off a missing child", R"({"prefab": "prefabs/lamp.json", "off": ["Wick"]})",
         scene + ":1: Lamp: off: no object \"Wick\" in this instance"},
        {"missing file", R"({"prefab": "prefabs/none.json", "name": "X"})",
         scene + ":1: X: prefab: prefab \"" + In("prefabs/none.json") +
             "\": cannot read the file: No such file or directory"},
        {"path out of the folder", R"({"prefab": "../lamp.json", "name": "X"})",
         scene + ":1: X: prefab: \"../lamp.json\": a prefab is named by a path inside the scene "
                 "folder"},
        {"absolute path", R"({"prefab": "/etc/passwd", "name": "X"})",
         scene +
             ":1: X: prefab: \"/etc/passwd\": a prefab is named by a path inside the scene folder"},
        {"a scene is no prefab", R"({"prefab": "prefabs/two.json", "name": "X"})",
         In("prefabs/two.json") +
             ":1: -: objects: unknown key of a prefab file (object, assets, comment)"},
        {"prefab in itself", R"({"prefab": "prefabs/loop.json"})",
         In("prefabs/loop.json") + ":1: Loop/?: prefab: prefab \"" + In("prefabs/loop.json") +
             "\" contains itself"},
        {"two instances on one path",
         R"({"prefab": "prefabs/lamp.json"}, {"prefab": "prefabs/lamp.json"})",
         scene + ":1: Lamp: name: two objects with the same path; give one another name or an id"},
    };
    for (auto& c : cases) {
        size_t before = world.objectCount();
        // Each round replaces scene.json, while the prefab files written above stay the same for
        // all rows.
        auto r = SceneLoader::Build(world, Scene(c.text));
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.errors[0].ToString(), c.error) << c.name << "\n" << r.Summary();
        EXPECT_EQ(world.objectCount(), before) << c.name << ": nothing half-built";
    }
}

TEST_F(Prefabs, AFaultInAPrefabIsToldOnceForAllItsInstances) {
    Write("prefabs/bad.json", R"({"object": {"name": "Bad", "components": [
        {"type": "Panel", "fields": {"other": "Street/Lamp"}}]}})");
    // The instances are called A and B, yet the error names Bad, the root's name in the prefab
    // file, so both give the same line and it is listed once.
    auto r = SceneLoader::Build(world, Scene(R"({"prefab": "prefabs/bad.json", "name": "A"},
                                               {"prefab": "prefabs/bad.json", "name": "B"})"));
    ASSERT_EQ(r.errors.size(), 1u) << r.Summary();
    EXPECT_EQ(
        r.errors[0].ToString(),
        In("prefabs/bad.json") +
            ":2: Bad: Panel.other: dangling reference: no object \"Street/Lamp\" in this file");
    // Checked on its own, the prefab file gives the same.
    auto c = SceneLoader::Check(In("prefabs/bad.json"));
    ASSERT_EQ(c.errors.size(), 1u) << c.Summary();
    EXPECT_EQ(c.errors[0].ToString(), r.errors[0].ToString());
    EXPECT_TRUE(SceneLoader::Check(In("prefabs/lamp.json")).ok());
}

TEST_F(Prefabs, EachFileIsParsedOncePerRunUntilItChanges) {
    Write("street.json", R"({"scene": "Street", "objects": [
        {"prefab": "prefabs/lamp.json"}, {"prefab": "prefabs/lamp.json", "name": "Lamp2"}]})");
    // The count runs on for the whole process, so only the difference from this point says
    // anything about this test.
    const size_t before = scene_documents::ParseCount();
    auto parses = [&] { return scene_documents::ParseCount() - before; };
    EXPECT_EQ(SceneLoader::RegisterFolder(world, dir_.string()),
              std::vector<std::string>{"Street"});
    EXPECT_EQ(parses(), 0u) << "the name is read from the file's opening";
    ASSERT_TRUE(world.LoadSceneNow("Street"));
    EXPECT_EQ(parses(), 2u) << "the scene and its prefab, once each";
    // Two further loads of unchanged files; the count must stay at 2 after both.
    ASSERT_TRUE(world.LoadSceneNow("Street"));
    ASSERT_TRUE(world.LoadSceneNow("Street"));
    EXPECT_EQ(parses(), 2u);
    EXPECT_NE(world.FindAny("Lamp2/Bulb"), nullptr);

    // A file saved since is parsed again, and only that one, even at the same size within
    // the file system's clock tick.
    Write("prefabs/lamp.json", R"({"object": {"name": "Lamp", "children": [{"name": "Wick"}]}})");
    ASSERT_TRUE(world.LoadSceneNow("Street"));
    EXPECT_EQ(parses(), 3u);
    // Wick present and Bulb gone show that the new text was built, and not only that a parse was
    // counted.
    EXPECT_NE(world.FindAny("Lamp2/Wick"), nullptr);
    EXPECT_EQ(world.FindAny("Lamp2/Bulb"), nullptr);
    // Differs from the last text in a single letter, Mick for Wick, so the file's length gives no
    // hint of the change.
    Write("prefabs/lamp.json", R"({"object": {"name": "Lamp", "children": [{"name": "Mick"}]}})");
    ASSERT_TRUE(world.LoadSceneNow("Street"));
    EXPECT_EQ(parses(), 4u);
    EXPECT_NE(world.FindAny("Lamp2/Mick"), nullptr);
}

// The name a file was registered under stays the file's own claim: once the file declares
// another scene, loading the old name builds nothing rather than the other scene.
TEST_F(Prefabs, AFileRegisteredUnderOneNameNeverLoadsAsAnother) {
    Write("street.json", R"({"scene": "Street", "objects": [{"name": "Kerb"}]})");
    SceneLoader::RegisterFolder(world, dir_.string());
    ASSERT_TRUE(world.LoadSceneNow("Street"));
    Write("street.json",
          R"({"scene": "Avenue", "objects": [{"name": "Tree"}, {"name": "Bench"}]})");
    // The new text is a good scene in itself, so only the changed name can be the cause of the
    // refusal.
    EXPECT_FALSE(world.LoadSceneNow("Street"));
    EXPECT_EQ(world.FindAny("Tree"), nullptr);
    ASSERT_FALSE(Errors().empty());
    EXPECT_NE(Errors().back().find("declares scene \"Avenue\" now, not \"Street\""),
              std::string::npos)
        << Errors().back();
}

// A scene change reads and checks the new file first: one with faults leaves the old scene
// running, untouched; a good one sees the old scene's destroy hooks before its own.
TEST_F(Prefabs, AFaultyNewSceneFileLeavesTheOldSceneRunning) {
    // Makes a whole scene file under the given name; objects holds the entries of its array,
    // separated by commas.
    auto scene = [](const char* name, const std::string& objects) {
        return std::string(R"({"scene": ")") + name + R"(", "objects": [)" + objects + "]}";
    };
    const std::string hooked = R"({"name": "New", "components": [{"type": "Hooked"}]})";
    Write("one.json", scene("One", R"({"name": "Old", "components": [{"type": "Hooked"}]})"));
    Write("two.json", scene("Two", hooked));
    // Both files must be good here, as this is where "Two" gets tied to two.json. The rewrites
    // below are picked up by that name without registering again.
    ASSERT_EQ(SceneLoader::RegisterFolder(world, dir_.string()).size(), 2u);
    ASSERT_TRUE(world.LoadSceneNow("One"));
    // The fault is a piece of the message expected, not all of it. The rows fail at different
    // points: the syntax, a component type, a reference, the scene's name and the asset table. The
    // "Three" row would build if its name were right, and the last has no objects, so its assets
    // alone must stop it.
    const struct {
        const char* fault;
        std::string text;
        bool deferred;  // asked for during a frame, loaded at its end
    } cases[] = {
        {"malformed JSON", R"({"scene": "Two", "objects": [)", false},
        {"unknown component type", scene("Two", R"({"name": "N", "components": [{"type": "Nope"}]})"), true},
        {"dangling reference", scene("Two", R"({"name": "N", "components": [{"type": "Panel", "fields": {"other": "Gone"}}]})"), false},
        {"declares scene \"Three\" now", scene("Three", hooked), true},
        {"unknown texture", R"({"scene": "Two", "assets": {"materials": {"M": {"textures": {"_Main": "none"}}}}, "objects": []})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Write("two.json", c.text);
        // Drops what loading One, or an earlier row, had said, so that anything in the list
        // afterwards was caused by this load.
        Hooked::Said().clear();
        const uint64_t faults = world.sceneLoadFaults();
        // LoadScene only asks for the change, and the Step carries it out, so such a failure shows
        // in the fault count and in Errors(). Both ways must raise the count by exactly one.
        if (c.deferred) {
            world.LoadScene("Two");
            world.Step(0.02f);
        } else {
            EXPECT_FALSE(world.LoadSceneNow("Two"));
        }
        EXPECT_EQ(world.sceneLoadFaults(), faults + 1);
        EXPECT_EQ(world.activeSceneName(), "One");
        EXPECT_NE(world.FindAny("Old"), nullptr);
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(Hooked::Said().empty()) << Hooked::Said().front();
        ASSERT_FALSE(Errors().empty());
        EXPECT_NE(Errors().back().find(c.fault), std::string::npos) << Errors().back();
    }
    Write("two.json", scene("Two", hooked));
    Hooked::Said().clear();
    const uint64_t faults = world.sceneLoadFaults();
    ASSERT_TRUE(world.LoadSceneNow("Two"));
    EXPECT_EQ(world.sceneLoadFaults(), faults);
    // The created hook of New must come second; the reverse order would mean that both scenes were
    // alive at once.
    EXPECT_EQ(Hooked::Said(), (std::vector<std::string>{"destroy Old", "create New"}));
    EXPECT_EQ(world.FindAny("Old"), nullptr);
}

TEST_F(Prefabs, PrefabFilesAreNotScenes) {
    Write("scene.json", R"({"scene": "Street", "objects": [{"prefab": "prefabs/lamp.json"}]})");
    // Lies in the scene folder itself, not under prefabs, so it is the top-level "object" key that
    // keeps it from being registered as a scene named pole.
    Write("pole.json", R"({"object": {"name": "Pole"}})");
    auto names = SceneLoader::RegisterFolder(world, dir_.string());
    EXPECT_EQ(names, std::vector<std::string>{"Street"});
    ASSERT_TRUE(world.LoadSceneNow("Street"));
    EXPECT_NE(world.FindAny("Lamp/Bulb"), nullptr);
}

}  // namespace

// This file's own types, known by name as the game's are.
[[maybe_unused]] const bool kLocalTypes = kerb::test::RegisterTypes<Panel, Hooked>();

}  // namespace kerb::test
