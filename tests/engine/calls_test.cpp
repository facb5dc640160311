// Named messages, delayed calls, routines and the registry's argument rules.
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

struct Target : Component {
    std::vector<std::string> got;
    float speed = 1.5f;
    ObjectRef buddy;
    void Ping() { got.push_back("ping"); }
    void Set(float v) { got.push_back("set " + std::to_string(int(v))); }
    void Set0() { got.push_back("set"); }
    void Take(int v) { got.push_back("take " + std::to_string(v)); }
    bool Ready() const { return true; }
    Routine Blink() {
        got.push_back("blink 0");
        co_await Wait(1.0f);
        got.push_back("blink 1");
        co_await NextFrame();
        got.push_back("blink 2");
    }
    Routine Outer() {
        got.push_back("outer in");
        co_await Inner();
        got.push_back("outer out");
    }
    Routine Inner() {
        co_await Wait(0.5f);
        got.push_back("inner");
    }

    KERB_DECLARE(Target, KERB_FIELDS(speed, buddy), KERB_OPS(Ping, Set), KERB_OP_NAMED(Set, Set0),
                 KERB_OPS(Take, Ready, Blink))
};

// A record in a field, and a field the component computes.
struct Leg {
    int laps = 0;
    std::string name;
    ObjectRef gate;
    KERB_RECORD(Leg, laps, name, gate)
};
struct Route : Component {
    std::vector<Leg> legs;
    int done = 0;
    KERB_DECLARE(Route, KERB_FIELDS(legs), KERB_STATE(done))
};

using Calls = TestWorld;

TEST_F(Calls, MessageReachesEveryComponentWithTheOperation) {
    auto* o = Create("o");
    auto* a = o->AddComponent<Target>();
    auto* b = o->AddComponent<Target>();
    EXPECT_TRUE(o->SendMessage("Ping"));
    EXPECT_EQ(a->got, std::vector<std::string>{"ping"});
    EXPECT_EQ(b->got, std::vector<std::string>{"ping"});
}

TEST_F(Calls, ValuePicksTheOneArgumentForm) {
    auto* o = Create("o");
    auto* a = o->AddComponent<Target>();
    o->SendMessage("Set", 3.0f);
    o->SendMessage("Set");
    o->SendMessage("Set", 2);   // an int serves a float
    o->SendMessage("Ping", 7);  // a receiver without an argument gets none
    EXPECT_EQ(a->got, (std::vector<std::string>{"set 3", "set", "set 2", "ping"}));
}

TEST_F(Calls, MissingReceiverRules) {
    auto* o = Create("Hub");
    o->AddComponent<Target>();
    EXPECT_FALSE(o->SendMessage("Nope"));
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(o->SendMessage("StartRace", {}, Receiver::Required));
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"SendMessage StartRace has no receiver on object \"Hub\""});
    o->SetActive(false);  // switched-off objects receive nothing
    EXPECT_FALSE(o->SendMessage("Ping"));
}

TEST_F(Calls, WrongArgumentTypeIsALoggedError) {
    auto* o = Create("o");
    auto* a = o->AddComponent<Target>();
    o->SendMessage("Take", std::string("x"));
    EXPECT_FALSE(a->Call(Name("Take"), Value()));
    EXPECT_TRUE(a->got.empty());
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "Operation Target.Take takes an int, not a string",
                            "Operation Target.Take takes an int, and was given no value"}));
}

TEST_F(Calls, FieldsByName) {
    auto* o = Create("o");
    auto* a = o->AddComponent<Target>();
    const FieldInfo* f = a->type().FindField("speed");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get(*a), Value(1.5f));
    EXPECT_TRUE(f->set(*a, Value(4)));
    EXPECT_EQ(a->speed, 4.0f);
    EXPECT_FALSE(f->set(*a, Value("fast")));
    EXPECT_EQ(a->speed, 4.0f);
    Value r;
    EXPECT_TRUE(a->Call("Ready", {}, &r));
    EXPECT_EQ(r, Value(true));
}

TEST_F(Calls, RecordsTravelAsTheListOfTheirMembersAndStateIsMarked) {
    SceneObject* gate = Create("gate");
    auto* r = Create("o")->AddComponent<Route>();
    r->legs = {{2, "north", ObjectRef(gate)}};
    const FieldInfo* f = r->type().FindField("legs");
    ASSERT_TRUE(f && f->record);
    ASSERT_EQ(f->record->size(), 3u);
    EXPECT_EQ((*f->record)[1].name, "name");
    EXPECT_EQ((*f->record)[2].kind, ValueKind::Object);

    const Value leg(Value::List{Value(2), Value("north"), Value(ObjectRef(gate))});
    EXPECT_EQ(f->get(*r), Value(Value::List{leg}));
    r->legs.clear();
    ASSERT_TRUE(f->set(*r, Value(Value::List{leg, leg})));
    ASSERT_EQ(r->legs.size(), 2u);
    EXPECT_EQ(r->legs[1].laps, 2);
    EXPECT_EQ(r->legs[1].gate.get(), gate);

    // A member short, one too many, or one of the wrong kind: refused, the field unchanged.
    const Value bad[] = {
        Value(Value::List{Value(2), Value("north")}),
        Value(Value::List{Value(2), Value("north"), Value(ObjectRef(gate)), Value(1)}),
        Value(Value::List{Value("two"), Value("north"), Value(ObjectRef(gate))}),
    };
    for (const Value& b : bad) {
        EXPECT_FALSE(f->set(*r, Value(Value::List{leg, b})));
        EXPECT_EQ(r->legs.size(), 2u);
    }

    EXPECT_FALSE(f->IsState());
    const FieldInfo* done = r->type().FindField("done");
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->IsState());
    EXPECT_TRUE(done->set(*r, Value(3)));  // tests and scripts still set it
    EXPECT_EQ(r->done, 3);
}

TEST_F(Calls, DelayedCallsRunInGameTimeAndCancel) {
    auto* o = Create("o");
    auto* a = o->AddComponent<Target>();
    a->Invoke("Ping", 1.0f);
    a->Invoke("Take", 0.5f);  // a one-argument-only operation gets no value: error, no crash
    Seconds(0.9f);
    EXPECT_TRUE(a->got.empty());
    EXPECT_TRUE(a->IsInvoking("Ping"));
    Seconds(0.2f);
    EXPECT_EQ(a->got, std::vector<std::string>{"ping"});
    a->Invoke("Ping", 1.0f);
    a->CancelInvoke("Ping");
    EXPECT_FALSE(a->IsInvoking("Ping"));
    Seconds(2);
    EXPECT_EQ(a->got.size(), 1u);
}

// Several pending calls of one name (a button tapped three times): a cancel ends them all
// and leaves the other names alone.
TEST_F(Calls, CancelByNameEndsEveryPendingCallOfThatName) {
    auto* o = Create("o");
    auto* a = o->AddComponent<Target>();
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        a->got.clear();
        for (int i = 0; i < n; ++i) {
            a->Invoke("Ping", 0.5f + 0.1f * float(i));
            a->Invoke("Set", 0.2f * float(i));  // interleaved with another name
        }
        a->CancelInvoke("Ping");
        EXPECT_FALSE(a->IsInvoking("Ping"));
        EXPECT_TRUE(a->IsInvoking("Set"));
        Seconds(2);
        EXPECT_EQ(a->got, std::vector<std::string>(size_t(n), "set"));
    }
}

// A name the component's type lacks is refused at the call, with one line, instead of one
// error per period; the calls it does have still run, and cancels know nothing of it.
TEST_F(Calls, DelayedCallToAMissingOperationIsRefusedOnce) {
    auto* a = Create("car")->AddComponent<Target>();
    a->InvokeRepeating("Pnig", 0, 0.1f);
    a->Invoke("Pong", 0.2f);
    a->Invoke("Ping", 0.5f);
    EXPECT_FALSE(a->IsInvoking("Pnig"));
    EXPECT_FALSE(a->IsInvoking("Pong"));
    EXPECT_TRUE(a->IsInvoking("Ping"));
    a->CancelInvoke("Pnig");
    Seconds(2);
    EXPECT_EQ(a->got, std::vector<std::string>{"ping"});
    auto errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("InvokeRepeating not scheduled: no operation Pnig"), std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find("\"car\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("Invoke not scheduled: no operation Pong"), std::string::npos)
        << errors[1];
}

TEST_F(Calls, DelayedCallSurvivesSwitchOffAndEndsWithDestroy) {
    auto* o = Create("o");
    auto* a = o->AddComponent<Target>();
    a->Invoke("Ping", 0.1f);
    o->SetActive(false);
    Seconds(0.2f);
    EXPECT_EQ(a->got, std::vector<std::string>{"ping"});
    o->SetActive(true);
    a->Invoke("Ping", 0.1f);
    world.Destroy(o);
    Seconds(0.3f);  // must not touch the freed component
}

TEST_F(Calls, RoutineWaitsGameSecondsAndFrames) {
    auto* o = Create("o");
    auto* a = o->AddComponent<Target>();
    a->StartRoutine(a->Blink());
    EXPECT_EQ(a->got, std::vector<std::string>{"blink 0"});
    Seconds(0.95f);
    EXPECT_EQ(a->got.size(), 1u);
    int frames = 0;
    while (a->got.size() < 2 && frames < 10)
        Frames(1), ++frames;
    EXPECT_EQ(frames, 3);          // the 60th frame of 1/60 s
    EXPECT_EQ(a->got.size(), 2u);  // the next-frame wait is not met in the same frame
    Frames(1);
    EXPECT_EQ(a->got.size(), 3u);
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(Calls, RoutineBarelyMovesAtThePausedScale) {
    auto* o = Create("o");
    auto* a = o->AddComponent<Target>();
    world.SetTimeScale(1e-9f);
    a->StartRoutine("Blink");
    Seconds(60);
    EXPECT_EQ(a->got.size(), 1u);
    world.SetTimeScale(1);
    Frames(60);
    EXPECT_EQ(a->got.size(), 2u);
}

TEST_F(Calls, RoutineEndsWhenItsObjectIsSwitchedOff) {
    auto* o = Create("o");
    auto* a = o->AddComponent<Target>();
    a->StartRoutine(a->Blink());
    o->SetActive(false);
    o->SetActive(true);
    Seconds(2);
    EXPECT_EQ(a->got, std::vector<std::string>{"blink 0"});
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(Calls, NestedRoutineResumesItsCaller) {
    auto* o = Create("o");
    auto* a = o->AddComponent<Target>();
    a->StartRoutine(a->Outer());
    Seconds(0.6f);
    EXPECT_EQ(a->got, (std::vector<std::string>{"outer in", "inner", "outer out"}));
}

TEST_F(Calls, StopRoutineByName) {
    auto* o = Create("o");
    auto* a = o->AddComponent<Target>();
    a->StartRoutine("Blink");
    a->StopRoutine("Blink");
    Seconds(2);
    EXPECT_EQ(a->got.size(), 1u);
}

// Ends of a component's routines, seen from their frames: a guard in each logs when its
// frame is freed.
struct Ends : Component {
    std::vector<std::string>* log = nullptr;
    struct Guard {
        std::vector<std::string>* log;
        std::string name;
        ~Guard() { log->push_back(name); }
    };
    Routine Hold(std::string name) {
        Guard g{log, std::move(name)};
        for (;;)
            co_await Wait(1.0f);
    }
    Routine Tick() {
        Guard g{log, "tick"};
        for (;;)
            co_await NextFrame();
    }
    // Switches its own object off mid-step: it ends, but only once this step returns.
    Routine SwitchOff() {
        Guard g{log, "switch-off"};
        co_await NextFrame();
        gameObject().SetActive(false);
        log->push_back("after switch-off");
        co_await NextFrame();
        log->push_back("never");
    }
    // Owns a name in a routine's frame (a parameter): logs it when that frame is freed.
    struct Mark {
        std::vector<std::string>* log;
        std::string name;
        Mark(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
        Mark(Mark&& o) noexcept : log(std::exchange(o.log, nullptr)), name(std::move(o.name)) {}
        ~Mark() {
            if (log) log->push_back(name);
        }
    };
    static Routine Awaited(Mark) { co_return; }
    // Asks for a child in the step that switched its object off: the child never starts.
    Routine SwitchOffAndAwait() {
        co_await NextFrame();
        gameObject().SetActive(false);
        co_await Awaited(Mark(log, "child"));
        log->push_back("never");
    }
};

// An Ends on an object of its own, logging into `log`.
Ends* AddEnds(World& world, std::vector<std::string>& log) {
    auto* a = world.CreateObject("o")->AddComponent<Ends>();
    a->log = &log;
    return a;
}

TEST_F(Calls, RoutinesEndInStartOrderAndStopByIdTakesOnlyThatOne) {
    std::vector<std::string> log;
    auto* a = AddEnds(world, log);
    auto* o = &a->gameObject();
    uint32_t first = a->StartRoutine(a->Hold("a"));
    a->StartRoutine(a->Tick());
    uint32_t middle = a->StartRoutine(a->Hold("b"));
    a->StartRoutine(a->Hold("c"));
    a->StopRoutine(middle);
    a->StopRoutine(middle);  // a second stop of a stale id ends nothing else
    EXPECT_EQ(log, std::vector<std::string>{"b"});
    Frames(3);
    uint32_t again = a->StartRoutine(a->Hold("d"));  // reuses the freed slot, not the id
    EXPECT_NE(again, middle);
    a->StopRoutine(middle);
    EXPECT_EQ(world.routineCount(), 4u);
    o->SetActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "tick", "c", "d"}));
    EXPECT_EQ(world.routineCount(), 0u);
    a->StopRoutine(first);  // after the end: nothing
}

TEST_F(Calls, RoutineThatSwitchesItsObjectOffEndsAfterItsStepAndItsObjectCanGo) {
    std::vector<std::string> log;
    auto* a = AddEnds(world, log);
    auto* o = &a->gameObject();
    a->StartRoutine(a->SwitchOff());
    a->StartRoutine(a->Hold("held"));
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"held", "after switch-off", "switch-off"}));
    EXPECT_EQ(world.routineCount(), 0u);
    world.Destroy(o);
    Frames(2);  // must not touch the freed component
}

TEST_F(Calls, ChildAskedForByAStoppedRoutineIsFreedUnstarted) {
    std::vector<std::string> log;
    auto* a = AddEnds(world, log);
    a->StartRoutine(a->SwitchOffAndAwait());
    Frames(1);
    EXPECT_EQ(log, std::vector<std::string>{"child"});
    EXPECT_EQ(world.routineCount(), 0u);
}

// A component destroyed beside others: calls scheduled on it from its siblings' last hooks
// never run.
struct Parting : Component {
    Component* sibling = nullptr;
    void OnDestroy() override {
        if (sibling) sibling->Invoke("Ping", 0);
    }
};

TEST_F(Calls, CallsScheduledOnADestroyedComponentNeverRun) {
    auto* o = Create("o");
    auto* first = o->AddComponent<Target>();
    auto* parting = o->AddComponent<Parting>();
    parting->sibling = first;  // already destroyed when this runs
    world.Destroy(o);
    Frames(3);  // must not touch the freed components
    auto* p = Create("p");
    auto* kept = p->AddComponent<Target>();
    auto* going = p->AddComponent<Parting>();
    going->sibling = kept;
    world.Destroy(going);  // at this frame's end; the call runs in the next
    Frames(2);
    EXPECT_EQ(kept->got, std::vector<std::string>{"ping"});
}

TEST_F(Calls, InstantiateCopiesTheTreeAndRemapsInnerReferences) {
    auto* model = Create("Model");
    auto* part = Create("Part", model);
    auto* t = model->AddComponent<Target>();
    t->speed = 9;
    t->buddy = ObjectRef(part);
    auto* outside = Create("Outside");
    part->AddComponent<Target>()->buddy = ObjectRef(outside);
    auto* copy = world.Instantiate(*model);
    ASSERT_NE(copy, model);
    auto* ct = copy->GetComponent<Target>();
    EXPECT_EQ(ct->speed, 9);
    EXPECT_EQ(ct->buddy.get(), copy->Find("Part"));
    EXPECT_EQ(copy->Find("Part")->GetComponent<Target>()->buddy.get(), outside);
}

TEST_F(Calls, SceneLoadHappensOnceAtFrameEndAndKeepsSurvivors) {
    int builds = 0;
    world.scenes().Register("A", [&](World& w, std::string*) {
        ++builds;
        w.CreateObject("InA");
        return true;
    });
    world.scenes().Register("B", [&](World& w, std::string*) {
        ++builds;
        w.CreateObject("InB");
        return true;
    });
    ASSERT_TRUE(world.LoadSceneNow("A"));
    auto* keeper = Create("Keeper");
    keeper->SurviveSceneLoads();
    world.LoadScene("A");
    world.LoadScene("B");  // the latest request wins
    EXPECT_EQ(world.activeSceneName(), "A");
    Frames(1);
    EXPECT_EQ(world.activeSceneName(), "B");
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(world.Find("InA"), nullptr);
    EXPECT_NE(world.Find("InB"), nullptr);
    EXPECT_EQ(world.Find("Keeper"), keeper);
    EXPECT_FALSE(world.LoadSceneNow("Nowhere"));
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "Scene \"Nowhere\" cannot be loaded: no scene of that name"});
}

}  // namespace
}  // namespace kerb::test

#include "engine/platform/text.h"

namespace kerb::test {
namespace {

TEST(Text, NumberFormatRoundsTheDecimalAsShown) {
    struct Case {
        double value;
        const char* text;
    };
    for (auto c : {Case{5.5, "05.50"}, Case{125.257, "125.26"}, Case{0, "00.00"},
                   Case{0.004, "00.00"}, Case{9.995, "10.00"}, Case{-1.5, "-01.50"}})
        EXPECT_EQ(FormatNumber(c.value, "00.00"), c.text) << c.value;
    EXPECT_EQ(FormatNumber(27.945f, "00.00"), "27.95");  // the float prints as 27.945
    EXPECT_EQ(FormatNumber(3.5, "0"), "4");
}

}  // namespace

// This file's own types, known by name as the game's are.
[[maybe_unused]] const bool kLocalTypes = kerb::test::RegisterTypes<Target, Route>();

}  // namespace kerb::test
