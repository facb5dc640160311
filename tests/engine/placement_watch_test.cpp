// Watching world placements: a cache that watches an object is handed it once after any
// change that moves it in the world, however the change came, and never after it is gone.
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

struct PlacementWatch : TestWorld {
    std::vector<std::string> Taken() {
        std::vector<std::string> names;
        world.TakeMoved(kMovedForRender, [&](SceneObject& o, uint32_t) { names.push_back(o.name()); });
        return names;
    }
};

TEST_F(PlacementWatch, EveryWayOfMovingIsHandedOverOnce) {
    struct Case {
        const char* what;
        void (*move)(World&, SceneObject* parent, SceneObject* child);
        std::vector<std::string> taken;
    };
    const Case cases[] = {
        {"own position, twice", [](World&, SceneObject*, SceneObject* c) {
             c->SetLocalPosition(Vec3(1, 0, 0));
             c->SetLocalPosition(Vec3(2, 0, 0));
         }, {"Child"}},
        {"own rotation", [](World&, SceneObject*, SceneObject* c) { c->Rotate(Vec3(0, 10, 0)); },
         {"Child"}},
        {"parent's scale", [](World&, SceneObject* p, SceneObject*) { p->SetLocalScale(Vec3(2)); },
         {"Parent", "Child"}},
        {"a new parent", [](World& w, SceneObject*, SceneObject* c) {
             c->SetParent(w.CreateObject("Other"), false);
         }, {"Child"}},
        {"the parent after a new, unread child came under it",
         [](World& w, SceneObject* p, SceneObject*) {
             SceneObject* late = w.CreateObject("Late", p);
             late->WatchPlacement(kMovedForRender);
             p->SetLocalPosition(Vec3(0, 0, 5));
         }, {"Parent", "Child", "Late"}},
        {"a destroyed child", [](World& w, SceneObject* p, SceneObject* c) {
             p->SetLocalPosition(Vec3(0, 0, 5));
             w.Destroy(c);
             w.FlushDestroys();
         }, {"Parent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* parent = Create("Parent");
        SceneObject* child = Create("Child", parent);
        SceneObject* still = Create("Still");
        for (SceneObject* o : {parent, child, still})
            o->WatchPlacement(kMovedForRender);
        Taken();
        c.move(world, parent, child);
        EXPECT_EQ(Taken(), c.taken);
        EXPECT_TRUE(Taken().empty()) << "handed over once";
        // Taken objects are listed again when they move again.
        parent->SetLocalPosition(parent->localPosition() + Vec3(1, 0, 0));
        EXPECT_FALSE(Taken().empty());
        world.Destroy(parent);
        world.Destroy(still);
        world.FlushDestroys();
        Taken();
    }
}

TEST_F(PlacementWatch, RotationAndScaleReadAfterThePositionFollowTheParent) {
    // The world position alone is computed first; rotation and scale asked for afterwards
    // must come from the parent as it is now.
    SceneObject* parent = Create("Parent");
    SceneObject* child = Create("Child", parent);
    child->SetLocalPosition(Vec3(1, 2, 3));
    child->SetLocalRotation(AngleAxis(21, kRight));
    child->SetLocalScale(Vec3(1, 2, 1));
    for (float turn : {37.0f, 80.0f}) {
        parent->SetRotation(AngleAxis(turn, kUp));
        parent->SetLocalScale(Vec3(turn, 1, 1));
        Vec3 p = child->position();
        EXPECT_EQ(child->rotation(), glm::normalize(parent->rotation() * child->localRotation()));
        EXPECT_EQ(child->lossyScale(), parent->lossyScale() * child->localScale());
        EXPECT_EQ(child->position(), p);
    }
}

}  // namespace
}  // namespace kerb::test
