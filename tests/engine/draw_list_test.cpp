// The picture a drawing backend gets: the visible renderers that have a mesh, placed where
// their objects are, transparent ones back to front, from the active camera, with the lights
// that are switched on.
#include "engine/render/draw_list.h"

#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

// Gives each test one mesh and three materials that differ in what sorts them: solid has alpha 1,
// glass has alpha 0.5, and lamp brings its own mesh.
struct DrawListTest : TestWorld {
    Mesh* cube = nullptr;
    Material* solid = nullptr;
    Material* glass = nullptr;
    Material* lamp = nullptr;
    void SetUp() override {
        cube = world.assets().Add<Mesh>("cube");
        solid = world.assets().Add<Material>("Solid");
        solid->SetColor({1, 0, 0, 1});
        glass = world.assets().Add<Material>("Glass");
        glass->SetColor({0, 0, 1, 0.5f});
        lamp = world.assets().Add<Material>("Lamp");
        lamp->mesh = cube;
    }
    // Without meshFilter the object has only a Renderer, so whether it can be drawn depends on the
    // material having a mesh.
    SceneObject* Thing(const char* name, Vec3 at, Material* m, bool meshFilter) {
        SceneObject* o = Create(name);
        o->SetPosition(at);
        o->AddComponent<Renderer>()->materials.push_back(m);
        if (meshFilter) o->AddComponent<MeshFilter>()->mesh = cube;
        return o;
    }
};

// Seven things go in and four come out: Box and Lamp as opaque, the two glasses as transparent.
// With the camera at z = -10 and a far plane of 100, FarGlass is 60 ahead and stays, while TooFar
// is 510 ahead and goes.
TEST_F(DrawListTest, HoldsWhatTheCameraSeesWithItsMaterial) {
    SceneObject* cam = Create("Camera");
    cam->SetPosition({0, 2, -10});
    cam->AddComponent<Camera>()->farClipPlane = 100;
    Thing("Box", {1, 0, 5}, solid, true);
    Thing("NearGlass", {0, 0, 0}, glass, true);
    Thing("FarGlass", {0, 0, 50}, glass, true);
    Thing("Lamp", {0, 1, 0}, lamp, false);   // drawn with its material's mesh
    Thing("Bare", {0, 1, 0}, solid, false);  // nothing to draw it with
    Thing("Off", {0, 0, 0}, solid, true)->SetActive(false);
    Thing("TooFar", {0, 0, 500}, solid, true);  // beyond the far clip plane
    SceneObject* beam = Create("Beam");
    beam->AddComponent<Light>();
    beam->SetActive(false);
    Frames(1);

    DrawList list;
    list.Collect(world, 16.0f / 9.0f);
    ASSERT_TRUE(list.view.hasCamera);
    EXPECT_FLOAT_EQ(list.view.farClip, 100);
    ASSERT_EQ(list.opaque.size(), 2u);
    EXPECT_EQ(list.opaque[0].color, (Color{1, 0, 0, 1}));
    // glm matrices are stored by column, so model[3] is the translation, here the position Box was
    // given.
    EXPECT_EQ(list.opaque[0].model[3], glm::vec4(1, 0, 5, 1));
    EXPECT_EQ(list.opaque[1].mesh, cube) << "the lamp, through its material";
    ASSERT_EQ(list.transparent.size(), 2u);
    // NearGlass was created first, so finding z = 50 in front proves sorting by distance and not
    // creation order.
    EXPECT_EQ(list.transparent[0].model[3].z, 50) << "back to front";
    EXPECT_TRUE(list.lights.empty());

    // The view puts the eye at the origin looking along +z, as the game's axes do.
    glm::vec4 ahead = list.view.view * glm::vec4(0, 2, 0, 1);
    // The point is level with the eye and 10 units in front of it, from z = -10 to z = 0.
    EXPECT_NEAR(ahead.z, 10, 1e-4);
    glm::vec4 clip = list.view.projection * ahead;
    EXPECT_NEAR(clip.x / clip.w, 0, 1e-5);
    EXPECT_LT(std::abs(clip.z / clip.w), 1.0f) << "within the depth range";

    beam->SetActive(true);
    // No frame runs after SetActive, so Collect has to read the light's state as it is now.
    list.Collect(world, 1);
    ASSERT_EQ(list.lights.size(), 1u);
    // A positive cosine means a half angle under 90 degrees.
    EXPECT_GT(list.lights[0].cosHalfAngle, 0) << "a spot";
}

TEST_F(DrawListTest, ANarrowWindowKeepsTheWidthOfAFourByThreeView) {
    Create("Camera")->AddComponent<Camera>()->fieldOfView = 60;
    Frames(1);
    DrawList list;
    list.Collect(world, 4.0f / 3.0f);
    // These are the horizontal and vertical scales of the projection; a smaller scale shows more.
    // Their ratio [1][1] / [0][0] is the aspect, so going from 4:3 to a square window at the same
    // width cuts the vertical scale to three quarters and shows more above and below.
    const float width = list.view.projection[0][0], height = list.view.projection[1][1];
    struct Case {
        float aspect;
        bool sameWidth, sameHeight;
    };
    for (Case c : {Case{16.0f / 9.0f, false, true}, Case{1, true, false},
                   Case{9.0f / 16.0f, true, false}, Case{0.3f, true, false}}) {
        list.Collect(world, c.aspect);
        EXPECT_EQ(std::abs(list.view.projection[0][0] - width) < 1e-5f, c.sameWidth) << c.aspect;
        EXPECT_EQ(std::abs(list.view.projection[1][1] - height) < 1e-5f, c.sameHeight)
            << c.aspect;
    }
    list.Collect(world, 0.01f);  // a sliver: the angle stays under 180 degrees
    // The vertical scale is one over the tangent of half the angle, so it is positive only while
    // that half stays under 90 degrees.
    EXPECT_GT(list.view.projection[1][1], 0);
    EXPECT_TRUE(std::isfinite(list.view.projection[0][0]));
}

TEST_F(DrawListTest, CollectingChangesNothingTheLogicReads) {
    SceneObject* box = Thing("Box", {1, 2, 3}, solid, true);
    Frames(1);
    Renderer* r = box->GetComponent<Renderer>();
    DrawList list;
    list.Collect(world, 1);
    EXPECT_FALSE(list.view.hasCamera) << "a scene of widgets only";
    EXPECT_EQ(list.opaque.size(), 1u);
    // Reading the colour must not give the renderer a material of its own, and the frame count
    // below must still be the one from Frames(1).
    EXPECT_FALSE(r->HasMaterialInstance());
    EXPECT_EQ(box->position(), Vec3(1, 2, 3));
    EXPECT_EQ(world.frame(), 1u);
}

}  // namespace
}  // namespace kerb::test
