// Hook order, switching subtrees, start before the first frame, per-frame lists.
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

std::vector<std::string> g_calls;

struct Recorder : Component {
    explicit Recorder(std::string id = "?") : id(std::move(id)) {}
    std::string id;
    void OnCreate() override { g_calls.push_back(id + ".create"); }
    void OnEnable() override { g_calls.push_back(id + ".enable"); }
    void OnDisable() override { g_calls.push_back(id + ".disable"); }
    void OnStart() override { g_calls.push_back(id + ".start"); }
    void OnUpdate() override { g_calls.push_back(id + ".update"); }
    void OnLateUpdate() override { g_calls.push_back(id + ".late"); }
    void OnDestroy() override { g_calls.push_back(id + ".destroy"); }
};

// Overrides nothing per frame: must never be visited per frame.
struct Quiet : Component {
    int creates = 0;
    void OnCreate() override { ++creates; }
};

struct Counter : Component {
    int updates = 0;
    void OnUpdate() override { ++updates; }
};

class Lifecycle : public TestWorld {
  protected:
    Lifecycle() { g_calls.clear(); }
    Recorder* Rec(SceneObject* o, std::string id) {
        return o->AddComponent<Recorder>(std::move(id));
    }
};

TEST_F(Lifecycle, HooksRunInFrameOrder) {
    auto* o = Create("o");
    Rec(o, "a");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.create", "a.enable"}));
    Frames(2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.create", "a.enable", "a.start", "a.update",
                                                 "a.late", "a.update", "a.late"}));
}

TEST_F(Lifecycle, InactiveObjectIsNotCreatedUntilSwitchedOn) {
    auto* o = Create("o");
    o->SetActive(false);
    Rec(o, "a");
    Frames(1);
    EXPECT_TRUE(g_calls.empty());
    o->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.create", "a.enable"}));
}

TEST_F(Lifecycle, SubtreeSwitchesParentFirstOnAndChildrenFirstOff) {
    auto* p = Create("p");
    auto* c = Create("c", p);
    Rec(p, "p");
    Rec(c, "c");
    g_calls.clear();
    p->SetActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.disable", "p.disable"}));
    EXPECT_FALSE(c->ActiveInHierarchy());
    EXPECT_TRUE(c->activeSelf());
    g_calls.clear();
    p->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.enable", "c.enable"}));
}

TEST_F(Lifecycle, ChildSwitchedOffStaysOffWhenParentComesBack) {
    auto* p = Create("p");
    auto* c = Create("c", p);
    c->SetActive(false);
    p->SetActive(false);
    p->SetActive(true);
    EXPECT_FALSE(c->ActiveInHierarchy());
}

TEST_F(Lifecycle, DisabledComponentSkipsUpdatesButKeepsObject) {
    auto* o = Create("o");
    auto* k = o->AddComponent<Counter>();
    Frames(2);
    k->SetEnabled(false);
    Frames(3);
    EXPECT_EQ(k->updates, 2);
    k->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(k->updates, 3);
}

TEST_F(Lifecycle, TypeWithoutPerFrameHookIsNeverVisited) {
    EXPECT_EQ(
        TypeOf<Quiet>().hooks() & (kHookUpdate | kHookLateUpdate | kHookFixedUpdate | kHookStart),
        0u);
    EXPECT_NE(TypeOf<Counter>().hooks() & kHookUpdate, 0u);
    auto* o = Create("o");
    for (int i = 0; i < 100; ++i)
        o->AddComponent<Quiet>();
    Frames(3);
    // Nothing waits for a start pass and nothing sits in the per-frame lists.
    auto* c = o->AddComponent<Counter>();
    Frames(1);
    EXPECT_EQ(c->updates, 1);
}

TEST_F(Lifecycle, StartRunsOnceEvenWhenToggled) {
    auto* o = Create("o");
    Rec(o, "a");
    Frames(1);
    o->SetActive(false);
    o->SetActive(true);
    Frames(1);
    int starts = 0;
    for (auto& c : g_calls)
        starts += c == "a.start";
    EXPECT_EQ(starts, 1);
}

// Types with some of the per-frame hooks: each walk must visit exactly the types with its
// hook, in the order they were first listed, and a component switched off leaves them all.
struct UpdateOnly : Component {
    std::string id;
    void OnUpdate() override { g_calls.push_back(id + ".update"); }
};
struct LateOnly : Component {
    std::string id;
    void OnLateUpdate() override { g_calls.push_back(id + ".late"); }
};
struct FixedAndLate : Component {
    std::string id;
    void OnFixedUpdate() override { g_calls.push_back(id + ".fixed"); }
    void OnLateUpdate() override { g_calls.push_back(id + ".late"); }
};

TEST_F(Lifecycle, EachWalkVisitsTheTypesWithItsHookOnly) {
    auto* o = Create("o");
    o->AddComponent<LateOnly>()->id = "l1";
    auto* both = o->AddComponent<FixedAndLate>();
    both->id = "b1";
    o->AddComponent<UpdateOnly>()->id = "u1";
    o->AddComponent<FixedAndLate>()->id = "b2";
    world.SetFixedDeltaTime(1.0f / 60.0f);
    Frames(1);
    g_calls.clear();
    world.Step(1.0f / 60.0f);  // one fixed step, then the update and late walks
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b1.fixed", "b2.fixed", "u1.update", "l1.late",
                                                 "b1.late", "b2.late"}));
    both->SetEnabled(false);
    g_calls.clear();
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b2.fixed", "u1.update", "l1.late", "b2.late"}));
}

struct SelfOff : Component {
    int updates = 0;
    void OnUpdate() override {
        ++updates;
        gameObject().SetActive(false);
    }
};

TEST_F(Lifecycle, ComponentSwitchingItsOwnObjectOffInsideAHook) {
    auto* o = Create("o");
    auto* s = o->AddComponent<SelfOff>();
    auto* k = o->AddComponent<Counter>();
    Frames(3);
    EXPECT_EQ(s->updates, 1);
    EXPECT_EQ(k->updates, 0);  // removed from this walk before its turn
}

TEST_F(Lifecycle, DestroyIsDeferredToFrameEndAndRefsReadEmpty) {
    auto* o = Create("o");
    Rec(o, "a");
    ObjectRef ref(o);
    Ref<Recorder> cref(o->GetComponent<Recorder>());
    Frames(1);
    g_calls.clear();
    world.Destroy(o);
    EXPECT_TRUE(ref);  // still there until the frame ends
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(cref);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.update", "a.late", "a.disable", "a.destroy"}));
    // The slot is reused; the old reference must not see the new object.
    auto* n = Create("n");
    EXPECT_FALSE(ref);
    EXPECT_NE(ref.get(), n);
}

struct Destroyer : Component {
    void Boom() { world().Destroy(&gameObject()); }

    KERB_DECLARE(Destroyer, KERB_OPS(Boom))
};

TEST_F(Lifecycle, ObjectDestroyedByAMessageItIsHandling) {
    auto* o = Create("o");
    o->AddComponent<Destroyer>();
    o->AddComponent<Destroyer>();
    ObjectRef ref(o);
    EXPECT_TRUE(o->SendMessage("Boom"));
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(Errors().empty());
}

// Records, as it goes, which of the other roots a lookup still finds; one may destroy
// another root and flush inside its own destroy.
struct Witness : Recorder {
    using Recorder::Recorder;
    std::vector<std::string> lookFor;
    SceneObject* alsoDestroy = nullptr;
    void OnDestroy() override {
        Recorder::OnDestroy();
        for (const auto& name : lookFor)
            g_calls.push_back(name + (world().Find(name) ? " found" : " gone"));
        if (alsoDestroy) {
            world().Destroy(alsoDestroy);
            world().FlushDestroys();
        }
    }
};

std::vector<std::string> Names(const std::vector<SceneObject*>& list) {
    std::vector<std::string> out;
    for (auto* o : list)
        out.push_back(o->name());
    return out;
}

TEST_F(Lifecycle, TeardownKeepsItsOrderAndLeavesNoDestroyedObjectListed) {
    // Roots a, b, c, d; b has children b1, b2; a wide parent w loses every other child.
    auto* a = Create("a");
    auto* b = Create("b");
    auto* b1 = Create("b1", b);
    Create("b2", b);
    auto* c = Create("c");
    auto* d = Create("d");
    auto* w = Create("w");
    std::vector<SceneObject*> wide;
    for (int i = 0; i < 6; ++i)
        wide.push_back(Create("w" + std::to_string(i), w));
    auto* wa = a->AddComponent<Witness>("a");
    wa->lookFor = {"c", "b1"};
    Rec(b, "b");
    Rec(b1, "b1");
    // A destroy inside a destroy hook, flushed at once: d goes in the middle of b's turn.
    b1->AddComponent<Witness>("b1x")->alsoDestroy = d;
    Rec(c, "c");
    Rec(d, "d");
    Frames(1);
    g_calls.clear();

    world.Destroy(a);
    world.Destroy(b);
    for (size_t i = 0; i < wide.size(); i += 2)
        world.Destroy(wide[i]);
    world.FlushDestroys();
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "a.disable", "a.destroy", "c found", "b1 found",  //
                           "b1.disable", "b1x.disable", "b.disable",         //
                           "b1.destroy", "b1x.destroy", "d.disable", "d.destroy",
                           "b.destroy"}));
    EXPECT_EQ(Names(world.roots()), (std::vector<std::string>{"c", "w"}));
    EXPECT_EQ(Names(w->children()), (std::vector<std::string>{"w1", "w3", "w5"}));
    EXPECT_EQ(w->GetChild(1)->SiblingIndex(), 1);

    // The world's own teardown: the remaining roots in their order.
    g_calls.clear();
    {
        World other;
        for (const char* name : {"x", "y", "z"})
            other.CreateObject(name)->AddComponent<Recorder>(name);
        other.Step(kFrame);
        g_calls.clear();
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"x.disable", "x.destroy", "y.disable",
                                                 "y.destroy", "z.disable", "z.destroy"}));
}

TEST_F(Lifecycle, FindByNamePathAndTagSeesOnlyActiveObjects) {
    auto* hud = Create("HUD");
    auto* win = Create("WinGui", hud);
    win->SetTag("Panel");
    EXPECT_EQ(world.Find("WinGui"), win);
    EXPECT_EQ(world.Find("HUD/WinGui"), win);
    EXPECT_EQ(world.FindWithTag("Panel"), win);
    win->SetActive(false);
    EXPECT_EQ(world.Find("WinGui"), nullptr);
    EXPECT_EQ(world.FindWithTag("Panel"), nullptr);
    EXPECT_EQ(world.FindAny("HUD/WinGui"), win);
    EXPECT_EQ(hud->Find("WinGui"), win);
}

TEST_F(Lifecycle, WorldTransformFollowsParents) {
    auto* p = Create("p");
    p->SetPosition({10, 0, 0});
    p->SetRotation(Euler(0, 90, 0));
    auto* c = Create("c", p);
    c->SetLocalPosition({0, 0, 1});  // one forward of a parent facing +x
    EXPECT_NEAR(c->position().x, 11, 1e-4);
    EXPECT_NEAR(c->position().z, 0, 1e-4);
    c->SetParent(nullptr);
    EXPECT_NEAR(c->position().x, 11, 1e-4);
    p->SetParent(c);
    EXPECT_NEAR(p->position().x, 10, 1e-4);
    c->SetParent(p);  // a cycle is refused
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(Lifecycle, EulerRoundTrips) {
    for (Vec3 e : {Vec3(0, 90, 0), Vec3(30, 45, 10), Vec3(0, 0, 350), Vec3(80, 200, 5)}) {
        Vec3 back = ToEuler(Euler(e));
        EXPECT_LT(AngleBetween(Euler(back), Euler(e)), 0.01f) << e.x << "," << e.y << "," << e.z;
    }
    Quat q = LookRotation({1, 0, 0});
    Vec3 f = q * kForward;
    EXPECT_NEAR(f.x, 1, 1e-5);
}

}  // namespace
}  // namespace kerb::test

namespace kerb::test {
namespace {

struct ExitCounter : Component {
    static inline int exits = 0;
    void OnTriggerExit(Collider&) override { ++exits; }
};

// Tearing a scene down ends its contacts without exits: their receivers may be gone already.
TEST_F(Lifecycle, SceneUnloadEndsContactsWithoutExits) {
    world.scenes().Register("A", [](World& w, std::string*) {
        auto* zone = w.CreateObject("Zone");
        zone->AddComponent<BoxCollider>()->isTrigger = true;
        zone->AddComponent<ExitCounter>();
        auto* car = w.CreateObject("Car");
        car->AddComponent<Rigidbody>();
        car->AddComponent<BoxCollider>();
        car->AddComponent<ExitCounter>();
        return true;
    });
    world.scenes().Register("B", [](World&, std::string*) { return true; });
    ASSERT_TRUE(world.LoadSceneNow("A"));
    Frames(3);
    auto* car = world.Find("Car");
    ExitCounter::exits = 0;
    car->SetActive(false);  // an ordinary switch-off still reports the exit to the zone
    EXPECT_EQ(ExitCounter::exits, 1);
    car->SetActive(true);
    Frames(3);
    ExitCounter::exits = 0;
    ASSERT_TRUE(world.LoadSceneNow("B"));
    EXPECT_EQ(ExitCounter::exits, 0);
}

}  // namespace
}  // namespace kerb::test

namespace kerb::test {
namespace {

// World placements are kept between reads; every change above an object must reach it.
TEST_F(Lifecycle, KeptWorldPlacementFollowsEveryChangeAbove) {
    auto* a = Create("a");
    auto* b = Create("b", a);
    auto* c = Create("c", b);
    c->SetLocalPosition({0, 0, 1});
    EXPECT_NEAR(c->position().z, 1, 1e-5);  // read once: now kept
    a->SetPosition({5, 0, 0});
    EXPECT_NEAR(c->position().x, 5, 1e-5);
    b->SetLocalRotation(Euler(0, 90, 0));  // c is one forward of b, now facing +x
    EXPECT_NEAR(c->position().x, 6, 1e-4);
    EXPECT_NEAR(c->position().z, 0, 1e-4);
    a->SetLocalScale({2, 2, 2});
    EXPECT_NEAR(c->position().x, 7, 1e-4);
    EXPECT_NEAR(c->lossyScale().x, 2, 1e-5);
    auto* d = Create("d");
    d->SetPosition({0, 10, 0});
    c->SetParent(d, false);  // keeps its local placement under the new parent
    EXPECT_NEAR(c->position().y, 10, 1e-5);
    EXPECT_NEAR(c->position().z, 1, 1e-5);
    d->SetPosition({0, 20, 0});
    EXPECT_NEAR(c->position().y, 20, 1e-5);
}

}  // namespace

// This file's own types, known by name as the game's are.
[[maybe_unused]] const bool kLocalTypes = kerb::test::RegisterTypes<Destroyer>();

}  // namespace kerb::test

namespace kerb::test {
namespace {

// Switching on under a parent that is itself off only because of its own parent: the object
// waits, switched on by itself but inactive in the hierarchy, until the whole chain is on.
// Movers place cars with one call; the replays need it to land on the very bits of the
// two calls it stands for, under parents turned, scaled, flattened or stale.
TEST_F(Lifecycle, PositionAndRotationInOneCallMatchTwoCallsBitForBit) {
    struct Case {
        const char* what;
        Vec3 at;
        Quat turn;
        Vec3 scale;
    };
    const Case parents[] = {
        {"root", Vec3(0), Identity(), Vec3(1)},
        {"turned and moved", Vec3(3.25f, -1, 7), AngleAxis(33, Vec3(1, 2, 0.5f)), Vec3(1)},
        {"scaled unevenly", Vec3(-9, 0, 2), AngleAxis(-71, kUp), Vec3(0.3f, 2, 1.7f)},
        {"flattened on one axis", Vec3(1), AngleAxis(12, kRight), Vec3(1, 0, 1)},
    };
    const Vec3 target(10.1f, 0.35f, -4.7f);
    const Quat facing = LookRotation(Vec3(0.3f, 0.1f, -1));
    for (const Case& c : parents) {
        SCOPED_TRACE(c.what);
        SceneObject* up = Create("up");
        up->SetLocalPosition(c.at);
        up->SetLocalRotation(c.turn);
        up->SetLocalScale(c.scale);
        SceneObject* one = Create("one", std::string_view(c.what) == "root" ? nullptr : up);
        SceneObject* two = Create("two", one->parent());
        for (int stale = 0; stale < 2; ++stale) {
            if (stale) up->SetLocalPosition(c.at + Vec3(0.5f));  // unread above both
            one->SetPositionAndRotation(target, facing);
            two->SetPosition(target);
            two->SetRotation(facing);
            EXPECT_EQ(std::memcmp(&one->localPosition()[0], &two->localPosition()[0], 12), 0);
            const Quat r1 = one->localRotation(), r2 = two->localRotation();
            EXPECT_EQ(std::memcmp(&r1, &r2, sizeof r1), 0);
        }
        world.Destroy(up);
        world.Destroy(one);
        world.Destroy(two);
        world.FlushDestroys();
    }
}

TEST_F(Lifecycle, SwitchedOnUnderAParentInactiveInTheHierarchyWaitsForTheChain) {
    auto* top = Create("top");
    auto* mid = Create("mid", top);
    auto* leaf = Create("leaf", mid);
    leaf->SetActive(false);
    top->SetActive(false);
    Rec(leaf, "leaf");
    ASSERT_TRUE(mid->activeSelf());
    ASSERT_FALSE(mid->ActiveInHierarchy());

    leaf->SetActive(true);
    EXPECT_TRUE(leaf->activeSelf());
    EXPECT_FALSE(leaf->ActiveInHierarchy());
    Frames(2);
    EXPECT_TRUE(g_calls.empty());  // neither created, enabled, started nor updated

    top->SetActive(true);
    EXPECT_TRUE(leaf->ActiveInHierarchy());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"leaf.create", "leaf.enable"}));

    // Once created, the same switch under an inactive chain fires no enable either.
    top->SetActive(false);
    leaf->SetActive(false);
    g_calls.clear();
    leaf->SetActive(true);
    EXPECT_TRUE(g_calls.empty());
}

// Components of two types that log their updates; the first one's update can do things mid-walk.
template <char Tag>
struct Tally : Component {
    explicit Tally(int n) : n(n) {}
    int n;
    std::function<void()> midWalk;
    void OnUpdate() override {
        g_calls.push_back(std::string(1, Tag) + std::to_string(n));
        if (midWalk) std::exchange(midWalk, {})();
    }
};

TEST_F(Lifecycle, UpdatesRunTypeByTypeAndMidWalkChangesKeepTheWalkRules) {
    auto* a1 = Create("1")->AddComponent<Tally<'a'>>(1);
    auto* b1 = Create("2")->AddComponent<Tally<'b'>>(1);
    Create("3")->AddComponent<Tally<'a'>>(2);
    auto* b2 = Create("4")->AddComponent<Tally<'b'>>(2);
    auto* b3 = Create("5")->AddComponent<Tally<'b'>>(3);
    Frames(1);
    // Types in the order they were first listed, each in creation order.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a1", "a2", "b1", "b2", "b3"}));

    b2->SetEnabled(false);
    a1->midWalk = [&] {
        b2->SetEnabled(true);   // listed again: from the next frame
        b3->SetEnabled(false);  // off before its turn: not called
        b1->SetEnabled(false);  // off and on again: at the back, from the next frame
        b1->SetEnabled(true);
        Create("6")->AddComponent<Tally<'a'>>(3);  // new: started next frame
    };
    g_calls.clear();
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a1", "a2"}));
    g_calls.clear();
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a1", "a2", "a3", "b2", "b1"}));

    // Once a type has nothing listed it loses its place, as after a scene load.
    for (auto* o : std::vector<SceneObject*>(world.roots()))
        world.Destroy(o);
    Frames(1);
    Create("7")->AddComponent<Tally<'b'>>(4);
    Create("8")->AddComponent<Tally<'a'>>(4);
    g_calls.clear();
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b4", "a4"}));
}

std::vector<std::string> g_stages;

struct Stages : Component {
    void OnFixedUpdate() override { g_stages.push_back("fixed"); }
    void OnUpdate() override { g_stages.push_back("update"); }
    void OnLateUpdate() override { g_stages.push_back("late"); }
    void OnBecameInvisible() override { g_stages.push_back("invisible"); }
    void OnDestroy() override { g_stages.push_back("destroy"); }
    void Called() { g_stages.push_back("delayed call"); }
    Routine Waits() {
        co_await Wait(0.001f);
        g_stages.push_back("routine");
    }
    KERB_DECLARE(Stages, KERB_OPS(Called))
};
[[maybe_unused]] const bool kStageTypes = kerb::test::RegisterTypes<Stages>();

// One frame, every stage with work to do, in the order docs/engine.md gives.
TEST_F(Lifecycle, OneFrameRunsItsStagesInTheDocumentedOrder) {
    world.scenes().Register("Next", [](World&, std::string*) {
        g_stages.push_back("scene load");
        return true;
    });
    auto* o = Create("o");
    auto* s = o->AddComponent<Stages>();
    auto* r = o->AddComponent<Renderer>();
    Frames(1);  // started and seen; 1/60 s is short of a physics step
    g_stages.clear();

    s->Invoke("Called", 0.002f);
    s->StartRoutine(s->Waits());
    r->visibilityOverride = 0;
    world.Destroy(o);
    world.LoadScene("Next");
    Frames(1);  // 2/60 s: one physics step
    EXPECT_EQ(g_stages, (std::vector<std::string>{"fixed", "update", "routine", "delayed call",
                                                  "late", "invisible", "destroy", "scene load"}));
}

}  // namespace
}  // namespace kerb::test
