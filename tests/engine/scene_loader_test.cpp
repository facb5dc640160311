// Scene files: a good one builds through the registry; each class of bad data gives its
// precise error and builds nothing.
#include <string>

#include "engine/scene/scene_loader.h"
#include "engine/ui/widgets.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

struct Panel : Component {
    ObjectRef other;
    Ref<Text> label;
    std::vector<ObjectRef> items;
    Material* look = nullptr;
    int count = 0;
    float speed = 0;
    Color tint;
    Event onHit;
    int created = 0;
    int countAtCreate = -1;
    void OnCreate() override { countAtCreate = count; }
    void Hit(int v) { count += v; }

    KERB_DECLARE(Panel, KERB_FIELDS(other, label, items, look, count, speed, tint, onHit),
                 KERB_STATE(created), KERB_OPS(Hit))
};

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
    EXPECT_EQ(p->other.get(), world.FindAny("HUD/Win"));
    EXPECT_FALSE(p->other->ActiveInHierarchy());
    EXPECT_EQ(p->label->text(), "hi");
    EXPECT_EQ(p->items.size(), 2u);
    EXPECT_EQ(p->look->GetColor(), Color::Red());
    EXPECT_EQ(p->tint, (Color{0, 1, 0, 1}));
    EXPECT_NE(world.FindAny("HUD/Loose"), nullptr);
    p->onHit.Invoke();
    EXPECT_EQ(p->count, 8);
}

struct BadCase {
    const char* name;
    std::string text;
    std::string error;  // the whole first error line
};

std::string Obj(const std::string& fields) {
    return R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Panel", "fields": )" +
           fields + "}]}]}";
}

TEST_F(SceneFiles, BadFilesGiveTheirErrorAndBuildNothing) {
    const BadCase cases[] = {
        {"malformed", "{\"objects\": [\n  {\"name\": \"A\",]\n}",
         "f.json:2: -: -: malformed JSON: syntax error while parsing object key - unexpected ']'; "
         "expected string literal"},
        {"unknown type", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "f.json: A: Nope: unknown component type \"Nope\""},
        {"unknown field", Obj(R"({"colour": 1})"),
         "f.json: B: Panel.colour: unknown field of Panel"},
        {"state field", Obj(R"({"count": 1, "created": 2})"),
         "f.json: B: Panel.created: Panel computes this field; a scene cannot set it"},
        {"wrong type", Obj(R"({"count": "three"})"),
         "f.json: B: Panel.count: expected a whole number, got \"three\""},
        {"dangling object", Obj(R"({"other": "Nowhere/X"})"),
         "f.json: B: Panel.other: dangling reference: no object \"Nowhere/X\" in this file"},
        {"dangling component", Obj(R"({"label": "A"})"),
         "f.json: B: Panel.label: dangling reference: object \"A\" has no Text component"},
        {"unknown asset", Obj(R"({"look": "Blue"})"),
         "f.json: B: Panel.look: unknown material \"Blue\" (not in the asset table)"},
        {"parent cycle",
         R"({"objects": [{"name": "A", "id": "a", "parent": "$b"}, {"name": "B", "id": "b", "parent": "$a"}]})",
         "f.json: A: parent: parent cycle"},
        {"duplicate id", R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})",
         "f.json: B: id: duplicate id \"x\" (also on A)"},
        {"deep nesting", std::string(100, '[') + std::string(100, ']'),
         "f.json:1: -: -: nested deeper than 64 levels"},
        {"huge number", Obj(R"({"speed": 1e300})"),
         "f.json: B: Panel.speed: expected a number within float range, got 1e+300"},
        {"bad binding", Obj(R"({"onHit": [{"target": "A", "op": "Hit"}]})"),
         "f.json: B: Panel.onHit: binding 0: no operation Hit on object \"A\""},
        {"not an object", "[1, 2]", "f.json:1: -: -: the file must hold a JSON object"},
    };
    for (auto& c : cases) {
        size_t before = world.objectCount();
        auto r = SceneLoader::BuildText(world, c.text, "f.json");
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.errors[0].ToString(), c.error) << c.name;
        EXPECT_EQ(world.objectCount(), before) << c.name << ": nothing half-built";
    }
}

}  // namespace

// This file's own types, known by name as the game's are.
[[maybe_unused]] const bool kLocalTypes = kerb::test::RegisterTypes<Panel>();

}  // namespace kerb::test
