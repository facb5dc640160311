/*
 * Registers small component types and follows handles in a live world, matching the text of the
 * std::logic_error that each misuse throws. The registration tests work on the registry that
 * TypeRegistry::Get() hands out, so what was added earlier in the process counts, and some cases
 * depend on the order of the Add calls. Well-formed types go through the same path and are then
 * looked up with FindField and FindOp or run with Call. A misspelt Invoke is different: it is
 * reported in the world's error list and throws nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/declare.h"
#include "engine/core/handle.h"
#include "engine/core/type_registry.h"
#include "tests/support/test_world.h"

// Mistakes a game team can make that compile: each must stop the game as its type is
// registered or the handle is followed, not misbehave later.
namespace mistakes {
// One member reaches the type through two different lists, so fields and state have to share one
// set of names for the repeat to be seen.
struct TwiceField : kerb::Component {
    int speed = 0;
    KERB_DECLARE(TwiceField, KERB_FIELDS(speed), KERB_STATE(speed))
};
// Two different methods end up under one operation name. Neither takes an argument, so a call by
// name could not choose between them, unlike the two forms in Overloads.
struct TwiceOp : kerb::Component {
    void Reset() {}
    void Restart() {}
    KERB_DECLARE(TwiceOp, KERB_OPS(Reset), KERB_OP_NAMED(Reset, Restart))
};
// Each form leaves its own mark in got, -1 without an argument and n with one, so the test can
// tell which of them ran.
struct Overloads : kerb::Component {
    int got = 0;
    void Go() { got = -1; }
    void Go(int n) { got = n; }
    KERB_DECLARE(Overloads, KERB_STATE(got), KERB_OP_AS(Go, void()), KERB_OP_AS(Go, void(int)))
};

struct Vehicle : kerb::Component {
    float mass = 1;
    void Honk() {}
    KERB_DECLARE(Vehicle, KERB_FIELDS(mass), KERB_OPS(Honk))
};
struct Truck : Vehicle {  // forgot KERB_BASE(Vehicle): a scene's "mass" would be unknown
    int axles = 2;
    KERB_DECLARE(Truck, KERB_FIELDS(axles))
};
struct Bus : Vehicle {
    int seats = 40;
    KERB_DECLARE(Bus, KERB_BASE(Vehicle), KERB_FIELDS(seats))
};
struct Hauler : kerb::Component {  // never registered by itself
    float load = 0;
    void Tip() {}
    KERB_DECLARE(Hauler, KERB_FIELDS(load), KERB_OPS(Tip))
};
struct Lorry : Hauler {
    KERB_DECLARE(Lorry, KERB_BASE(Hauler))
};
struct Tram : kerb::Component {
    float mass = 1;
    KERB_DECLARE(Tram, KERB_FIELDS(mass))
};
struct Carriage : Tram {  // registered before its base, which is noticed then
    KERB_DECLARE(Carriage)
};
}  // namespace mistakes

namespace kerb {
namespace {

using namespace mistakes;

TEST(DeclarationMistakes, AreRefusedAsTheTypeIsRegistered) {
    TypeRegistry& r = TypeRegistry::Get();
    // Two of the cases need these in place. Truck is refused for its link to Vehicle, and Carriage
    // has to be accepted here while Tram is still unregistered, so that adding Tram is what brings
    // the mistake to light.
    r.Add<Vehicle>();
    r.Add<Carriage>();
    struct Case {
        const char* what;
        std::function<void()> add;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"a field listed twice", [&] { r.Add<TwiceField>(); },
         "TwiceField declares the field \"speed\" twice"},
        {"an operation named twice", [&] { r.Add<TwiceOp>(); },
         "TwiceOp declares the operation \"Reset\" twice with no argument"},
        {"a derived type without KERB_BASE", [&] { r.Add<Truck>(); },
         "Truck derives from the component type Vehicle but its KERB_DECLARE has no "
         "KERB_BASE(Vehicle)"},
        {"the base registered after the type", [&] { r.Add<Tram>(); },
         "Carriage derives from the component type Tram"},
    };
    for (const Case& c : cases) {
        // A case passes only if add() throws a logic_error whose text contains says. ADD_FAILURE
        // records an accepted mistake and the loop goes on to the next case.
        try {
            c.add();
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

TEST(DeclarationMistakes, RightDeclarationsStillRegister) {
    TypeRegistry& r = TypeRegistry::Get();
    r.Add<Vehicle>();
    const TypeInfo& bus = r.Add<Bus>();
    // Bus itself declares only seats, so mass and Honk can be found here only through
    // KERB_BASE(Vehicle).
    EXPECT_NE(bus.FindField("mass"), nullptr);
    EXPECT_NE(bus.FindOp("Honk"), nullptr);
    // A base only named in KERB_BASE lends its members all the same.
    const TypeInfo& lorry = r.Add<Lorry>();
    EXPECT_NE(lorry.FindField("load"), nullptr);
    EXPECT_NE(lorry.FindOp("Tip"), nullptr);
    // Lorry's lookups must work without adding Hauler under its own name, so this fails if
    // anything in the same process registers Hauler.
    EXPECT_EQ(r.Find("Hauler"), nullptr);

    // An overload's two forms share one operation, each called with its argument.
    const TypeInfo& go = r.Add<Overloads>();
    World world;
    auto* o = world.CreateObject("O")->AddComponent<Overloads>();
    ASSERT_NE(go.FindOp("Go"), nullptr);
    // The value 7 selects Go(int) and the call without one selects Go(). Checking got after each
    // call shows that the second did not reuse the first form.
    EXPECT_TRUE(o->Call("Go", Value(7)));
    EXPECT_EQ(o->got, 7);
    EXPECT_TRUE(o->Call("Go"));
    EXPECT_EQ(o->got, -1);
}

using Handles = test::TestWorld;

TEST_F(Handles, FollowingAnEmptyOneThrowsAndSaysWhy) {
    SceneObject* bus = Create("Bus");
    Ref<Bus> ref(bus->AddComponent<Bus>());
    ObjectRef objectRef(bus);
    // Shows that the handle works while its target lives, so the later throw comes from the
    // destruction and not from a bad setup.
    ref->Honk();
    world.Destroy(bus);
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.get(), nullptr);  // get() stays the way to ask
    struct Case {
        std::function<void()> follow;
        std::string says;
    };
    // The first two handles were set and lost their target, the last two were never set. The
    // messages differ, so a handle has to tell these two kinds of empty apart.
    const std::vector<Case> cases = {
        {[&] { ref->Honk(); }, "a Ref<Bus> was followed after its target (or its world) was destroyed"},
        {[&] { (void)*objectRef; }, "an ObjectRef was followed after its target"},
        {[] { Ref<Bus>()->Honk(); }, "a Ref<Bus> was followed before it was set"},
        {[] { (void)ObjectRef()->name(); }, "an ObjectRef was followed before it was set"},
    };
    for (const Case& c : cases) {
        try {
            c.follow();
            ADD_FAILURE() << "followed: " << c.says;
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// A misspelt delayed call is told when it is asked for, naming what the type has.
TEST_F(Handles, InvokeOfAnOperationTheTypeLacksIsToldAtOnce) {
    TypeRegistry::Get().Add<Bus>();
    auto* bus = Create("Depot")->AddComponent<Bus>();
    bus->Invoke("Honkk", 5);
    // No frame has run since the Invoke, so the error must come from the call itself and not when
    // the delay of 5 is over.
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"Invoke not scheduled: no operation Honkk on Bus of "
                                       "object \"Depot\" (its operations: Honk)"});
    // A name the type does have is accepted, here one inherited from Vehicle, so the error count
    // stays at one.
    bus->InvokeRepeating("Honk", 1, 1);
    EXPECT_EQ(Errors().size(), 1u);
}

}  // namespace
}  // namespace kerb
