// The engine under hostile use: references outliving their targets, objects destroyed or
// switched off from inside the hooks and calls that the engine is running, scene loads asked
// twice, timers in every order, hostile scene files.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_loader.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

// Drives a test world through small components that destroy, disable or reload things from inside
// their own hooks, then checks what is left. Each test builds its objects, triggers the awkward
// moment, runs frames and reads counters or weak references. What most of these tests rely on is
// that Destroy and LoadScene wait for the frame while LoadSceneNow acts inside the call, so raw
// pointers serve only until the next frame or immediate load. Components called by operation name
// must also be in the type registration at the end.
struct Probe : Component {
    int hits = 0;
    void Hit() { ++hits; }

    KERB_DECLARE(Probe, KERB_OPS(Hit))
};
// Holds one reference to an object and one to a component, so both kinds are put through the same
// destruction and slot reuse.
struct Holder : Component {
    ObjectRef object;
    Ref<Probe> probe;
};

using Robustness = TestWorld;

TEST_F(Robustness, ReferencesToDestroyedObjectsReadEmptyAfterSlotReuseAndSceneLoads) {
    auto* keeper = Create("Keeper");
    keeper->SurviveSceneLoads();
    auto* h = keeper->AddComponent<Holder>();
    auto* target = Create("Target");
    h->object = target;
    h->probe = target->AddComponent<Probe>();
    const auto slot = h->object.id();

    world.Destroy(target);
    EXPECT_EQ(h->object.get(), target) << "destroying waits for the end of the frame";
    Frames(1);
    EXPECT_FALSE(h->object);
    EXPECT_EQ(h->probe.get(), nullptr);
    // IsSet still tells a reference whose target is gone from one that was never assigned, though
    // both read as empty.
    EXPECT_TRUE(h->object.IsSet());

    // The freed slots go to the next object and component made: the old handles stay empty.
    auto* reuse = Create("Reuse");
    auto* newProbe = reuse->AddComponent<Probe>();
    // Reuse is what makes the next checks count: the new object has the old index, so a reference
    // that looked at the index alone would now find the wrong object.
    ASSERT_EQ(ObjectRef(reuse).id().index, slot.index)
        << "the slot was not reused; the check means nothing";
    EXPECT_EQ(h->object.get(), nullptr);
    EXPECT_EQ(h->probe.get(), nullptr);
    EXPECT_NE(h->probe.get(), newProbe);

    // Into a scene, then across a load that replaces it (and reuses its slots).
    world.scenes().Register("Level", [](World& w, std::string*) {
        w.CreateObject("Spawn")->AddComponent<Probe>();
        return true;
    });
    ASSERT_TRUE(world.LoadSceneNow("Level"));
    auto* spawn = world.Find("Spawn");
    ASSERT_NE(spawn, nullptr);
    h->object = spawn;
    h->probe = spawn->GetComponent<Probe>();
    // The same scene again, this time at the frame: a new Spawn exists afterwards, but references
    // to the old one must not slide over to it.
    world.LoadScene("Level");
    Frames(1);
    ASSERT_NE(world.Find("Spawn"), nullptr);
    EXPECT_EQ(h->object.get(), nullptr);
    EXPECT_EQ(h->probe.get(), nullptr);
    EXPECT_EQ(world.Find("Keeper"), keeper);
}

struct SelfDestruct : Component {
    bool now = false;  // through a scene load made at once, not the deferred Destroy
    // Touches no member after either call, since an immediate load may already have removed this
    // component.
    void Boom() {
        if (now)
            world().LoadSceneNow("Empty");
        else
            world().Destroy(&gameObject());
    }

    KERB_DECLARE(SelfDestruct, KERB_OPS(Boom))
};

// Shares the operation name Boom with SelfDestruct, so one message to the object is meant for
// both.
struct Witness : Component {
    int got = 0;
    void Boom() { ++got; }

    KERB_DECLARE(Witness, KERB_OPS(Boom))
};

TEST_F(Robustness, ObjectDestroyedByTheMessageItIsHandling) {
    world.scenes().Register("Empty", [](World&, std::string*) { return true; });
    for (bool now : {false, true}) {
        SCOPED_TRACE(now ? "scene load at once" : "deferred destroy");
        auto* o = Create("Bomb");
        o->AddComponent<SelfDestruct>()->now = now;
        auto* before = Create("Other")->AddComponent<Witness>();
        // Added after SelfDestruct, so the message still has a receiver to visit once the object
        // has asked for its own end. The weak reference is there because w itself may dangle after
        // an immediate load.
        auto* w = o->AddComponent<Witness>();
        Ref<Witness> ref(w);
        EXPECT_TRUE(o->SendMessage("Boom", {}, Receiver::Required));
        if (!now) {
            EXPECT_EQ(w->got, 1) << "the object lives to the end of the frame";
        }
        Frames(1);
        EXPECT_EQ(world.Find("Bomb"), nullptr);
        EXPECT_EQ(ref.get(), nullptr);
        (void)before;
    }
    EXPECT_TRUE(Errors().empty());
}

// Disables its object while that object is still being enabled; the two counters show whether
// every enable was paired with a disable.
struct OffInEnable : Component {
    int enables = 0, disables = 0;
    void OnEnable() override {
        ++enables;
        gameObject().SetActive(false);
    }
    void OnDisable() override { ++disables; }
};
struct OffInUpdate : Component {
    int updates = 0, disables = 0;
    void OnUpdate() override {
        ++updates;
        gameObject().SetActive(false);
    }
    void OnDisable() override { ++disables; }
};
struct Counter : Component {
    int enables = 0, updates = 0;
    void OnEnable() override { ++enables; }
    void OnUpdate() override { ++updates; }
};
struct OffInTrigger : Component {
    int enters = 0, stays = 0;
    void OnTriggerEnter(Collider&) override {
        ++enters;
        gameObject().SetActive(false);
    }
    void OnTriggerStay(Collider&) override { ++stays; }
};

TEST_F(Robustness, ComponentSwitchingItsOwnObjectOffInsideAHook) {
    auto* a = Create("A");
    auto* first = a->AddComponent<OffInEnable>();  // runs as it is added
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(first->enables, 1);
    EXPECT_EQ(first->disables, 1);
    // Added while the object is off, so neither this counter nor the child's has had a hook called
    // before the SetActive below.
    auto* later = a->AddComponent<Counter>();
    auto* child = Create("Child", a)->AddComponent<Counter>();
    a->SetActive(true);  // on, then off again by its first component, before the others see it
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(first->enables, 2);
    EXPECT_EQ(first->disables, 2);
    Frames(2);
    EXPECT_EQ(later->enables + later->updates + child->enables + child->updates, 0);

    auto* b = Create("B");
    auto* off = b->AddComponent<OffInUpdate>();
    // Added after the component that switches the object off, so the update walk comes to it
    // second.
    auto* sibling = b->AddComponent<Counter>();
    Frames(3);
    EXPECT_EQ(off->updates, 1);
    EXPECT_EQ(off->disables, 1);
    EXPECT_EQ(sibling->updates, 0)
        << "a component switched off during the walk is not called in it";

    auto* zone = Create("Zone");
    zone->AddComponent<BoxCollider>()->isTrigger = true;
    auto* watcher = zone->AddComponent<OffInTrigger>();
    auto* car = Create("Car");
    // Far from the zone, so the overlap begins with EnterTrigger and not while the objects are
    // being set up.
    car->SetPosition(Vec3(500, 0, 0));
    car->AddComponent<BoxCollider>();
    car->AddComponent<Rigidbody>()->isKinematic = true;
    EnterTrigger(zone, car);
    Frames(5);
    EXPECT_EQ(watcher->enters, 1);
    EXPECT_EQ(watcher->stays, 0);
    EXPECT_FALSE(zone->activeSelf());
}

// Exists only in the First scene. Once Third replaces that scene nobody asks again, which is why
// the list of built scenes stays at two.
struct SceneAsker : Component {
    void OnUpdate() override {
        world().LoadScene("Second");
        world().LoadScene("Third");
    }
};

TEST_F(Robustness, SceneLoadAskedTwiceInOneFrameLoadsOnceTheLatest) {
    std::vector<std::string> built;
    for (const char* name : {"First", "Second", "Third"})
        world.scenes().Register(name, [&built, name](World& w, std::string*) {
            built.push_back(name);
            if (std::string(name) == "First") w.CreateObject("Asker")->AddComponent<SceneAsker>();
            return true;
        });
    ASSERT_TRUE(world.LoadSceneNow("First"));
    Frames(1);
    EXPECT_EQ(built, (std::vector<std::string>{"First", "Third"}));
    EXPECT_EQ(world.activeSceneName(), "Third");
    Frames(2);
    EXPECT_EQ(built.size(), 2u);
}

struct Doomed : Component {
    // Points at a local of the test, because the component is gone by the time the result is read.
    int* after = nullptr;
    // The first wait makes the destruction happen inside a resumed routine. As Destroy is
    // deferred, the routine still reaches the second wait and is suspended there when its object
    // goes.
    Routine Die() {
        co_await NextFrame();
        world().Destroy(&gameObject());
        co_await Wait(0.5f);
        ++*after;  // never: the routine ends with its object
    }
};

TEST_F(Robustness, RoutineThatDestroysItsOwnObject) {
    int after = 0;
    auto* d = Create("Doomed")->AddComponent<Doomed>();
    d->after = &after;
    d->StartRoutine(d->Die());
    EXPECT_EQ(world.routineCount(), 1u);
    // Well past the half second wait, so a routine that had outlived its object would have raised
    // the counter by now.
    Seconds(2);
    EXPECT_EQ(world.Find("Doomed"), nullptr);
    EXPECT_EQ(world.routineCount(), 0u);
    EXPECT_EQ(after, 0);
}

struct KillCopy : Component {
    bool copy = false;
    // Declaring the copy constructor removes the implicit default one, which adding the component
    // to the model needs.
    KillCopy() = default;
    KillCopy(const KillCopy& other) : Component(other), copy(true) {}
    void OnCreate() override {
        if (copy) world().Destroy(&gameObject());
    }
};

TEST_F(Robustness, InstantiateOfAnObjectWhoseComponentDestroysTheCopyInOnCreate) {
    auto* model = Create("Model");
    model->AddComponent<KillCopy>();
    Create("Part", model)->AddComponent<Probe>();
    size_t before = world.objectCount();
    // The root asks for its own destruction during this call, yet the pointer and the copied child
    // stay usable until the frame ends.
    SceneObject* copy = world.Instantiate(*model);
    ASSERT_NE(copy, nullptr);
    ObjectRef ref(copy);
    Ref<Probe> part(copy->Find("Part")->GetComponent<Probe>());
    EXPECT_TRUE(ref);
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(part.get(), nullptr);
    EXPECT_EQ(world.objectCount(), before);
    EXPECT_NE(world.Find("Model"), nullptr);
}

// Delayed calls come out in due order (ties in the order asked) whatever the mix of delays:
// in order, reversed, repeated, far off, asked from inside other calls.
struct Timed : Component {
    std::vector<std::pair<double, int>>* log = nullptr;
    int tag = 0;
    void Fire() { log->emplace_back(world().time(), tag); }

    KERB_DECLARE(Timed, KERB_OPS(Fire))
};

TEST_F(Robustness, DelayedCallsFireInDueOrderWhateverTheMix) {
    std::vector<std::pair<double, int>> log;
    struct Ask {
        float delay;
        int tag;
    };
    std::vector<Ask> asks;
    uint32_t seed = 7;
    // A fixed seed gives the same delays on every run. Unsigned overflow wraps by definition, and
    // the shift drops the low bits, which vary least in such a generator.
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    // Each kind gets 60 calls. For i = 10 the delay is 0.1, for 11 it is 2.89, for 12 it is 1, for
    // 13 something below 4, and for 14 it is 100, which must still be asleep at the end.
    for (int i = 0; i < 300; ++i) {
        float d;
        switch (i % 5) {
            case 0:
                d = 0.01f * float(i);
                break;  // ascending
            case 1:
                d = 3.0f - 0.01f * float(i);
                break;  // descending
            case 2:
                d = 1.0f;
                break;  // ties
            case 3:
                d = float(next() % 1000) / 250.0f;
                break;
            default:
                d = 100.0f;
                break;  // sleeping
        }
        asks.push_back({d, i});
    }
    for (auto& a : asks) {
        auto* t = Create("t")->AddComponent<Timed>();
        t->log = &log;
        t->tag = a.tag;
        t->Invoke("Fire", a.delay);
    }
    Seconds(5);
    // The 100 second calls drop out here, leaving 240 of the 300. The cutoff of 4.9 stays a little
    // under the 5 seconds run.
    std::vector<Ask> expected;
    for (auto& a : asks)
        if (a.delay <= 4.9f) expected.push_back(a);
    // Must be stable: the calls tagged 2, 7 and 12 all wait one second and have to come out in
    // that order.
    std::stable_sort(expected.begin(), expected.end(),
                     [](auto& x, auto& y) { return x.delay < y.delay; });
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].second, expected[i].tag) << "call " << i;
        EXPECT_GE(log[i].first + 1e-6, double(expected[i].delay)) << "early: call " << i;
    }
}

struct BadScene {
    const char* name;
    std::string text;
    std::string error;  // the first error line
};

TEST_F(Robustness, HostileSceneFilesAreErrorsNotCrashesOrHangs) {
    // Each object hangs under the one before, 20,000 deep. Objects n0 to n63 fill the 64 permitted
    // levels, so n64 is the first to be refused.
    std::string chain = R"({"objects": [{"name": "n0", "id": "n0"})";
    for (int i = 1; i < 20000; ++i)
        chain += ",{\"name\": \"n" + std::to_string(i) + "\", \"id\": \"n" + std::to_string(i) +
                 "\", \"parent\": \"$n" + std::to_string(i - 1) + "\"}";
    chain += "]}";
    // The first object names the last as its parent, so following parents upward from any of them
    // never reaches a root.
    std::string loop = R"({"objects": [{"name": "a0", "id": "a0", "parent": "$a19999"})";
    for (int i = 1; i < 20000; ++i)
        loop += ",{\"name\": \"a" + std::to_string(i) + "\", \"id\": \"a" + std::to_string(i) +
                "\", \"parent\": \"$a" + std::to_string(i - 1) + "\"}";
    loop += "]}";
    // A fault on each of 50,000 lines: the first 200 are told, with their lines, then that
    // there are more.
    std::string typos = R"({"objects": [)";
    for (int i = 0; i < 50000; ++i)
        typos +=
            std::string(i ? "," : "") + "\n{\"name\": \"t" + std::to_string(i) + "\", \"nmae\": 1}";
    typos += "]}";
    {
        auto r = SceneLoader::BuildText(world, typos, "f.json");
        ASSERT_EQ(r.errors.size(), 201u);
        EXPECT_EQ(r.errors[199].ToString(),
                  "f.json:201: t199: nmae: unknown key; did you mean \"name\"?");
        EXPECT_EQ(r.errors[200].ToString(),
                  "f.json: -: -: more faults than these; mend them and check again");
    }
    const BadScene cases[] = {
        {"number beyond double range", R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})",
         "f.json: -: -: malformed JSON: number overflow parsing '1e999'"},
        {"parent chain past the nesting limit", chain,
         "f.json:1: n64: parent: objects nested deeper than 64"},
        {"long parent cycle", loop, "f.json:1: a0: parent: parent cycle"},
    };
    for (auto& c : cases) {
        // A rejected scene must leave nothing half built behind, so the count is compared after
        // each attempt.
        size_t before = world.objectCount();
        auto r = SceneLoader::BuildText(world, c.text, "f.json");
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.errors[0].ToString(), c.error) << c.name;
        EXPECT_EQ(world.objectCount(), before) << c.name;
    }
}

}  // namespace

// This file's own types, known by name as the game's are.
[[maybe_unused]] const bool kLocalTypes =
    kerb::test::RegisterTypes<Probe, SelfDestruct, Witness, Timed>();

}  // namespace kerb::test
