// Mesh shapes in the asset table: declared shapes load, the old list of names still loads
// with a warning per mesh, and each malformed entry is refused naming its entry and field.
#include <string>

#include "engine/scene/scene_loader.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

using MeshTable = TestWorld;

// Both ways of declaring a mesh go through one load: "wheel" is a single shape and "body" a list
// of parts. The material names its mesh by key, so the load also has to resolve "wheel" to the
// mesh declared beside it.
TEST_F(MeshTable, ShapesAndCompoundsLoad) {
    auto r = SceneLoader::LoadAssetsText(world, R"({"meshes": {
        "wheel": {"shape": "cylinder", "size": [0.3, 0.7, 0.7], "axis": "x"},
        "body": {"parts": [{"shape": "box", "size": [2, 1, 4]},
                           {"shape": "wedge", "size": [2, 0.5, 1], "offset": [0, 0.75, 1.5]}]}},
      "materials": {"Lamp": {"colors": {"_Color": [1, 1, 1]}, "mesh": "wheel"}}})",
                                         "assets.json");
    ASSERT_TRUE(r.ok()) << r.Summary();
    EXPECT_TRUE(r.warnings.empty());
    Mesh* wheel = world.assets().Find<Mesh>("wheel");
    // Stops the test here if the mesh is absent or shapeless, because the next lines index
    // parts[0].
    ASSERT_TRUE(wheel && wheel->hasShape());
    EXPECT_EQ(wheel->parts[0].kind, MeshShapeKind::Cylinder);
    // The axis letter is stored as an index: "x" becomes 0.
    EXPECT_EQ(wheel->parts[0].axis, 0);
    EXPECT_EQ(wheel->parts[0].size, Vec3(0.3f, 0.7f, 0.7f));
    Mesh* body = world.assets().Find<Mesh>("body");
    ASSERT_EQ(body->parts.size(), 2u);
    EXPECT_EQ(body->parts[1].offset, Vec3(0, 0.75f, 1.5f));
    Material* lamp = world.assets().Find<Material>("Lamp");
    // Compares pointers: the material refers to the table's own mesh, not to an equal one.
    EXPECT_EQ(lamp->mesh, wheel);
    EXPECT_EQ(world.assets().CopyMaterial(*lamp)->mesh, wheel) << "a renderer's copy keeps it";
}

// The list form carries names only. Loading still succeeds, with one warning per name in list
// order, so "gold" is warnings[0].
TEST_F(MeshTable, NamesWithoutShapesWarnAndDrawAsBoxes) {
    auto r = SceneLoader::LoadAssetsText(world, R"({"meshes": ["gold", "pole"]})", "a.json");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings[0].ToString(),
              "a.json:1: -: assets.meshes.gold: no shape declared; drawn as a unit box");
    EXPECT_FALSE(world.assets().Find<Mesh>("gold")->hasShape());
}

TEST_F(MeshTable, MalformedShapesAreRefusedNamingEntryAndField) {
    struct Case {
        const char* entry;
        const char* error;
    };
    // Each entry is the text of one key and value, and each error is the expected field and
    // message joined by ": ". The size bound excludes zero, so [1, 0, 1] is refused just as [-1,
    // 1, 1] is.
    const Case cases[] = {
        {R"("m": 3)",
         "assets.meshes.m: a mesh is {\"shape\": box|cylinder|wedge|arrow|sphere, "
         "\"size\": [x, y, z]} or {\"parts\": [shapes]}"},
        {R"("m": {"shape": "cone"})",
         "assets.meshes.m.shape: unknown shape \"cone\" (box, cylinder, wedge, arrow, sphere)"},
        {R"("m": {"size": [1, 1, 1]})",
         "assets.meshes.m.shape: must be one of box, cylinder, wedge, arrow, sphere"},
        {R"("m": {"shape": "box", "size": [1, 0, 1]})",
         "assets.meshes.m.size: must be [x, y, z], each above 0 and at most 10000"},
        {R"("m": {"shape": "box", "size": [1, 1]})",
         "assets.meshes.m.size: must be [x, y, z], each above 0 and at most 10000"},
        {R"("m": {"shape": "box", "offset": [0, "up", 0]})",
         "assets.meshes.m.offset: must be [x, y, z], each within 10000"},
        {R"("m": {"shape": "box", "axis": "x"})",
         "assets.meshes.m.axis: only a cylinder has an axis"},
        {R"("m": {"shape": "cylinder", "axis": "w"})",
         "assets.meshes.m.axis: must be \"x\", \"y\" or \"z\""},
        {R"("m": {"shape": "box", "colour": 1})",
         "assets.meshes.m.colour: unknown key (shape, size, offset, axis)"},
        {R"("m": {"parts": []})", "assets.meshes.m.parts: must be a list of 1 to 32 shapes"},
        {R"("m": {"parts": [{"shape": "box"}, {"shape": "box", "size": [-1, 1, 1]}]})",
         "assets.meshes.m.parts.1.size: must be [x, y, z], each above 0 and at most 10000"},
    };
    for (auto& c : cases) {
        // A new world per case, since every entry is called "m" and a mesh left by an earlier case
        // could satisfy the lookup below.
        World fresh;
        // Wraps the fragment into a whole document: "m": 3 becomes {"meshes": {"m": 3}}.
        auto r = SceneLoader::LoadAssetsText(fresh, std::string(R"({"meshes": {)") + c.entry + "}}",
                                             "assets.json");
        // Exactly one error per bad entry, asserted because errors[0] is read next.
        ASSERT_EQ(r.errors.size(), 1u) << c.entry;
        EXPECT_EQ(r.errors[0].file, "assets.json");
        EXPECT_EQ(r.errors[0].field + ": " + r.errors[0].message, c.error) << c.entry;
        Mesh* m = fresh.assets().Find<Mesh>("m");
        ASSERT_TRUE(m) << "the name stays known, so scenes naming it still load";
        // In the last case the first part is valid and only parts.1, counted from 0, is bad, yet
        // the mesh as a whole ends up without a shape.
        EXPECT_FALSE(m->hasShape()) << c.entry;
    }
    // With an empty mesh table the name cannot resolve, and a material naming an unknown mesh is
    // an error, not a warning.
    auto r = SceneLoader::LoadAssetsText(
        world, R"({"meshes": {}, "materials": {"L": {"mesh": "nowhere"}}})", "assets.json");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].ToString(),
              "assets.json:1: -: assets.materials.L.mesh: unknown mesh \"nowhere\"");
}

TEST(ShippedAssets, EveryMeshTheScenesUseHasAShape) {
    World world;
    auto r =
        SceneLoader::LoadAssets(world, std::string(KERB_TEST_SOURCE_DIR) + "/scenes/assets.json");
    ASSERT_TRUE(r.ok()) << r.Summary();
    // The streamed warnings[0] is evaluated only when the expectation fails, so an empty list is
    // never indexed.
    EXPECT_TRUE(r.warnings.empty()) << r.warnings[0].ToString();
    // The names are listed by hand, so a mesh is checked by name here only once it is added.
    for (const char* name : {"body", "wheel", "bumper", "spoiler", "pole", "cube", "gold", "lamp"})
        EXPECT_TRUE(world.assets().Find<Mesh>(name)->hasShape()) << name;
}

}  // namespace
}  // namespace kerb::test
