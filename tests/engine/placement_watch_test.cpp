// Watching world placements: a cache that watches an object is handed it once after any
// change that moves it in the world, however the change came, and never after it is gone.
#include <cstring>
#include <functional>
#include <utility>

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

TEST_F(PlacementWatch, PlacementsFollowedAtOnceMatchThoseComputedWhenRead) {
    // After each move, what the tree holds (followed at once where it was fresh) must be
    // bit for bit what a copy of it computes from scratch when read.
    SceneObject* top = Create("Top");
    SceneObject* mid = Create("Mid", top);
    SceneObject* leaf = Create("Leaf", mid);
    SceneObject* side = Create("Side", top);
    mid->SetLocalPosition(Vec3(1, 2, 3));
    mid->SetLocalScale(Vec3(0.5f, 2, 1.5f));
    leaf->SetLocalPosition(Vec3(-0.3f, 0.7f, 4));
    side->SetLocalPosition(Vec3(2, 0, -1));
    const std::vector<std::pair<const char*, std::function<void(int)>>> moves = {
        {"the top placed",
         [&](int i) {
             top->SetPositionAndRotation(Vec3(i, 0.25f * i, -2),
                                         AngleAxis(17.0f * i, Vec3(0.2f, 1, 0)));
         }},
        {"a leaf turned", [&](int i) { leaf->SetLocalRotation(AngleAxis(9.0f * i, kRight)); }},
        {"a parent turned", [&](int i) { mid->SetLocalRotation(AngleAxis(-23.0f * i, kUp)); }},
        {"the top scaled", [&](int i) { top->SetLocalScale(Vec3(1 + 0.1f * i, 1, 1)); }},
        {"a leaf placed in the world", [&](int i) { side->SetPosition(Vec3(5, 5, i)); }},
        // Slides keep the world turns already taken below: they must still be the ones a
        // fresh reading gives after the turns above.
        {"the top slid", [&](int i) { top->SetLocalPosition(Vec3(i, -0.5f * i, 3)); }},
        {"a parent slid", [&](int i) { mid->SetLocalPosition(Vec3(1, 2, 3 + i)); }},
    };
    auto all = [](SceneObject* t) {
        return std::vector<SceneObject*>{t, t->GetChild(0), t->GetChild(0)->GetChild(0),
                                         t->GetChild(1)};
    };
    for (SceneObject* o : all(top))
        (void)o->rotation();
    for (int round = 1; round <= 3; ++round)
        for (size_t m = 0; m < moves.size(); ++m) {
            SCOPED_TRACE(moves[m].first);
            moves[m].second(round);
            SceneObject* copy = world.Instantiate(*top);
            for (size_t i = 0; i < 4; ++i) {
                SceneObject *a = all(top)[i], *b = all(copy)[i];
                SCOPED_TRACE(a->name());
                const Vec3 pa = a->position(), pb = b->position();
                const Quat ra = a->rotation(), rb = b->rotation();
                const Vec3 sa = a->lossyScale(), sb = b->lossyScale();
                EXPECT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0);
                EXPECT_EQ(std::memcmp(&ra, &rb, sizeof ra), 0);
                EXPECT_EQ(std::memcmp(&sa, &sb, sizeof sa), 0);
            }
            world.Destroy(copy);
            world.FlushDestroys();
        }
}

TEST_F(PlacementWatch, AWatchedChildAmongUnwatchedOnesIsHandedOverAfterTheirListChanges) {
    // A move visits only the children something watches, there or below: whatever comes,
    // goes or moves in the list, the watched one is handed over, and an unwatched one that
    // was read since reads where it is now.
    struct Case {
        const char* what;
        int siblings;  // unwatched children before the watched one
        void (*change)(World&, SceneObject* parent, SceneObject* watched);
    };
    const Case cases[] = {
        {"nothing changed", 3, [](World&, SceneObject*, SceneObject*) {}},
        {"one before it destroyed", 3, [](World& w, SceneObject* p, SceneObject*) {
             w.Destroy(p->GetChild(0));
             w.FlushDestroys();
         }},
        {"one before it moved away", 3, [](World& w, SceneObject* p, SceneObject*) {
             p->GetChild(1)->SetParent(w.CreateObject("Away"));
         }},
        {"it went away and came back last", 3, [](World& w, SceneObject* p, SceneObject* c) {
             c->SetParent(w.CreateObject("Away"));
             w.CreateObject("Late", p);
             c->SetParent(p);
         }},
        {"it hangs below an unwatched one", 0, [](World& w, SceneObject* p, SceneObject* c) {
             c->SetParent(w.CreateObject("Mid", p), false);
         }},
        {"past the eighth child", 10, [](World&, SceneObject*, SceneObject*) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* parent = Create("Parent");
        for (int i = 0; i < c.siblings; ++i)
            Create("Sibling", parent)->SetLocalPosition(Vec3(0, 0, float(i)));
        SceneObject* watched = Create("Watched", parent);
        watched->WatchPlacement(kMovedForRender);
        c.change(world, parent, watched);
        // Moves with nothing else read between them, then with an unwatched one read.
        for (int round = 1; round <= 4; ++round) {
            Taken();
            SceneObject* read = parent->GetChild(0);
            const Vec3 before = round > 2 ? read->position() : Vec3(0);
            parent->SetLocalPosition(Vec3(0, float(round), 0));
            EXPECT_EQ(Taken(), std::vector<std::string>{"Watched"});
            if (round > 2) {
                EXPECT_EQ(read->position(), before + Vec3(0, 1, 0));
            }
        }
        world.Destroy(parent);
        world.FlushDestroys();
    }
}

// Reshapes are handed over once per object until taken, however many came; one made while
// they are handed over is handed over in the same call.
TEST_F(PlacementWatch, AReshapedObjectIsHandedOverOnceUntilTaken) {
    SceneObject* wheel = Create("Wheel");
    SceneObject* other = Create("Other");
    wheel->WatchReshape();
    other->WatchReshape();
    auto taken = [&](const std::function<void(SceneObject&)>& also) {
        std::vector<std::string> names;
        world.TakeReshaped([&](SceneObject& o) {
            names.push_back(o.name());
            also(o);
        });
        return names;
    };
    const auto nothing = [](SceneObject&) {};
    wheel->SetLocalPosition(Vec3(0, 0.3f, 0));
    other->SetLocalScale(Vec3(2));
    wheel->SetLocalPosition(Vec3(0, 0.2f, 0));
    wheel->SetLocalScale(Vec3(1.5f));
    EXPECT_EQ(taken(nothing), (std::vector<std::string>{"Wheel", "Other"}));
    EXPECT_TRUE(taken(nothing).empty());
    wheel->SetLocalPosition(Vec3(0, 0.1f, 0));
    bool again = true;
    EXPECT_EQ(taken([&](SceneObject& o) {
                  if (again) o.SetLocalPosition(Vec3(0));
                  again = false;
              }),
              (std::vector<std::string>{"Wheel", "Wheel"}));
}

}  // namespace
}  // namespace kerb::test
