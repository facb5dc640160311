// Physics: integration, overlap tests, the grid, and trigger / collision events with the
// world changing under them.
#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/physics/broad_phase.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

std::vector<std::string> g_events;

std::string Line(const Component& self, const char* what, const Collider& other) {
    return fmt::format("{} {} {} {}", self.world().physics().stepCount(), self.gameObject().name(),
                       what, other.gameObject().name());
}

// Writes every physics event its object gets.
struct Probe : Component {
    void OnTriggerEnter(Collider& o) override { g_events.push_back(Line(*this, "enter", o)); }
    void OnTriggerStay(Collider& o) override { g_events.push_back(Line(*this, "stay", o)); }
    void OnTriggerExit(Collider& o) override { g_events.push_back(Line(*this, "exit", o)); }
    void OnCollisionEnter(const Collision& c) override {
        g_events.push_back(Line(*this, "hit", *c.collider));
        lastHit = c;
    }
    void OnCollisionExit(const Collision& c) override {
        g_events.push_back(Line(*this, "unhit", *c.collider));
    }
    Collision lastHit;
};

// Hears enters only (stays would crowd the event list).
struct EnterExitProbe : Component {
    void OnTriggerEnter(Collider& o) override { g_events.push_back(Line(*this, "enter", o)); }
    void OnTriggerExit(Collider& o) override { g_events.push_back(Line(*this, "exit", o)); }
};

class Physics : public TestWorld {
  protected:
    Physics() { g_events.clear(); }

    // One physics step per call.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i)
            world.Step(0.02f);
    }
    SceneObject* Trigger(std::string name, Vec3 pos, Vec3 size = Vec3(2)) {
        auto* o = Create(std::move(name));
        o->SetPosition(pos);
        auto* c = o->AddComponent<BoxCollider>();
        c->isTrigger = true;
        c->size = size;
        return o;
    }
    SceneObject* Solid(std::string name, Vec3 pos, SceneObject* parent = nullptr) {
        auto* o = Create(std::move(name), parent);
        o->SetPosition(pos);
        o->AddComponent<BoxCollider>();
        return o;
    }
    SceneObject* Car(std::string name, Vec3 pos, Vec3 velocity = Vec3(0)) {
        auto* o = Solid(std::move(name), pos);
        o->AddComponent<Rigidbody>()->velocity = velocity;
        return o;
    }
    std::vector<std::string> Events() { return std::exchange(g_events, {}); }
    // Without the step numbers.
    std::vector<std::string> Heard() {
        std::vector<std::string> out;
        for (auto& e : Events())
            out.push_back(e.substr(e.find(' ') + 1));
        return out;
    }
};

TEST_F(Physics, MovingBodyEntersStaysAndLeavesATrigger) {
    Trigger("Gate", Vec3(0))->AddComponent<Probe>();
    // 0.2 m a step from x = -3: the unit box touches the 2 m gate at step 8 and is clear of
    // it at step 23.
    Car("Car", Vec3(-3, 0, 0), Vec3(10, 0, 0))->AddComponent<Probe>();
    Step(30);

    // The gate registered first, so it hears each event first.
    std::vector<std::string> want = {"8 Gate enter Car", "8 Car enter Gate"};
    for (int s = 9; s <= 22; ++s) {
        want.push_back(fmt::format("{} Gate stay Car", s));
        want.push_back(fmt::format("{} Car stay Gate", s));
    }
    want.push_back("23 Gate exit Car");
    want.push_back("23 Car exit Gate");
    EXPECT_EQ(Events(), want);
    EXPECT_EQ(world.physics().contactCount(), 0u);
}

TEST_F(Physics, ColliderOnAChildReportsToItsObjectAndToTheBodysObjectOnce) {
    auto* gate = Trigger("Gate", Vec3(0, 0, 50));
    gate->AddComponent<EnterExitProbe>();
    auto* car = Create("Car");
    car->AddComponent<Rigidbody>();
    car->AddComponent<EnterExitProbe>();
    auto* shell = Solid("Shell", Vec3(0, 0, 1), car);
    shell->AddComponent<EnterExitProbe>();

    EnterTrigger(gate, shell);
    EXPECT_NEAR(car->position().z, 49.0f, 1e-4f) << "the body's object moves with its collider";
    EXPECT_EQ(Heard(),
              (std::vector<std::string>{"Gate enter Shell", "Shell enter Gate", "Car enter Gate"}));
    LeaveTrigger(shell);
    EXPECT_EQ(Heard(),
              (std::vector<std::string>{"Gate exit Shell", "Shell exit Gate", "Car exit Gate"}));

    // Collider and body on one object: that object hears each event once.
    auto* bus = Car("Bus", Vec3(100, 0, 0));
    bus->AddComponent<EnterExitProbe>();
    EnterTrigger(gate, bus);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Gate enter Bus", "Bus enter Gate"}));
}

struct GoneCase {
    const char* name;
    std::function<void(World&, SceneObject* car, SceneObject* gate)> act;
    std::vector<std::string> want;  // exits heard, in order
};

TEST_F(Physics, ContactEndsWhenASideIsSwitchedOffDisabledOrDestroyed) {
    const std::vector<GoneCase> cases = {
        {"car switched off",
         [](World&, SceneObject* car, SceneObject*) { car->SetActive(false); },
         {"Gate exit Car"}},
        {"gate switched off",
         [](World&, SceneObject*, SceneObject* g) { g->SetActive(false); },
         {"Car exit Gate"}},
        {"car collider disabled",
         [](World&, SceneObject* car, SceneObject*) {
             car->GetComponent<Collider>()->SetEnabled(false);
         },
         {"Gate exit Car", "Car exit Gate"}},
        {"car destroyed",
         [](World& w, SceneObject* car, SceneObject*) {
             w.Destroy(car);
             w.FlushDestroys();
         },
         {"Gate exit Car"}},
        {"gate collider destroyed",
         [](World& w, SceneObject*, SceneObject* g) {
             w.Destroy(g->GetComponent<Collider>());
             w.FlushDestroys();
         },
         {"Gate exit Car", "Car exit Gate"}},
        {"car body switched off",  // then the pair is no longer tested: exit at the next step
         [](World& w, SceneObject* car, SceneObject*) {
             car->GetComponent<Rigidbody>()->SetEnabled(false);
             w.Step(0.02f);
         },
         {"Gate exit Car", "Car exit Gate"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto* gate = Trigger("Gate", Vec3(0));
        gate->AddComponent<EnterExitProbe>();
        auto* car = Car("Car", Vec3(0));
        car->AddComponent<EnterExitProbe>();
        ObjectRef carRef(car), gateRef(gate);  // one of them may not outlive the case
        Step();
        ASSERT_EQ(Events().size(), 2u);
        tc.act(world, car, gate);
        EXPECT_EQ(Heard(), tc.want);
        EXPECT_EQ(world.physics().contactCount(), 0u);
        Step(3);
        EXPECT_EQ(Events(), std::vector<std::string>{}) << "nothing more once it has ended";
        world.Destroy(gateRef.get());
        world.Destroy(carRef.get());
        world.FlushDestroys();
        Events();
    }
}

TEST_F(Physics, SwitchedOnAgainAColliderEntersAfresh) {
    Trigger("Gate", Vec3(0))->AddComponent<EnterExitProbe>();
    auto* car = Car("Car", Vec3(0));
    Step();
    auto* col = car->GetComponent<Collider>();
    col->SetEnabled(false);
    col->SetEnabled(true);
    Events();
    Step();
    EXPECT_EQ(Events(), std::vector<std::string>{"2 Gate enter Car"});
}

TEST_F(Physics, CopiedCarsAreBodiesAndCollidersOfTheirOwn) {
    auto* model = Car("Car", Vec3(0, 0, 40));
    model->AddComponent<EnterExitProbe>();
    auto* gate = Trigger("Gate", Vec3(0));
    auto* copy = world.Instantiate(*model, Vec3(0), Identity());
    copy->SetName("Copy");
    EXPECT_EQ(world.physics().colliderCount(), 3u);
    EXPECT_EQ(world.physics().bodyCount(), 2u);
    Step();
    EXPECT_EQ(Heard(), std::vector<std::string>{"Copy enter Gate"});
    EnterTrigger(gate, model);
    EXPECT_EQ(Heard(), std::vector<std::string>{"Car enter Gate"});
}

// Destroys its own object on its first enter.
struct SelfDestruct : Component {
    void OnTriggerEnter(Collider&) override { world().Destroy(&gameObject()); }
};
// Switches the other side's object off on enter.
struct SwitchOther : Component {
    void OnTriggerEnter(Collider& o) override { o.gameObject().SetActive(false); }
};
// Puts a new trigger under its object on enter.
struct Sprout : Component {
    void OnTriggerEnter(Collider&) override {
        auto* o = world().CreateObject("Sprout");
        o->SetPosition(gameObject().position());
        o->AddComponent<SphereCollider>()->isTrigger = true;
        o->AddComponent<EnterExitProbe>();
    }
};

TEST_F(Physics, HooksMayChangeTheWorldWhileEventsAreDelivered) {
    // Registration order: Car, Mine, Wall, Seed. At the first step the car enters all three.
    auto* car = Car("Car", Vec3(0));
    car->AddComponent<EnterExitProbe>();
    auto* mine = Trigger("Mine", Vec3(0));
    mine->AddComponent<EnterExitProbe>();
    mine->AddComponent<SelfDestruct>();
    auto* wall = Trigger("Wall", Vec3(0));
    wall->AddComponent<EnterExitProbe>();
    auto* seed = Trigger("Seed", Vec3(0));
    seed->AddComponent<Sprout>();
    Step();
    // The mine goes at the end of the frame: the car hears its exit then.
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 Car enter Mine", "1 Mine enter Car",
                                                  "1 Car enter Wall", "1 Wall enter Car",
                                                  "1 Car enter Seed", "1 Car exit Mine"}));
    EXPECT_EQ(world.Find("Mine"), nullptr);
    Step();
    EXPECT_EQ(Events(), (std::vector<std::string>{"2 Car enter Sprout", "2 Sprout enter Car"}));

    // The wall switches the car off while the car is also entering a fresh gate in the
    // same step: the wall hears the exit at once, the gate whose enter never came hears
    // nothing, and the car (off) hears nothing.
    wall->AddComponent<SwitchOther>();
    car->SetPosition(Vec3(50, 0, 0));
    Step();
    Events();
    Trigger("Gate", Vec3(25, 0, 0))->AddComponent<EnterExitProbe>();
    car->SetPosition(Vec3(25, 0, 0));
    wall->SetPosition(Vec3(25, 0, 0));
    Step();
    EXPECT_EQ(Events(), (std::vector<std::string>{"4 Car enter Wall", "4 Wall enter Car",
                                                  "4 Wall exit Car"}));
    EXPECT_FALSE(car->activeSelf());
    EXPECT_EQ(world.physics().contactCount(), 0u);
}

TEST_F(Physics, KinematicBodiesAreNotIntegrated) {
    struct Case {
        const char* name;
        bool kinematic, gravity, freeze;
        Vec3 velocity, force;
        Vec3 wantPos;
        float wantYawRad;
    };
    const Case cases[] = {
        {"kinematic ignores velocity, gravity and forces", true, true, false, Vec3(1, 0, 0),
         Vec3(5, 0, 0), Vec3(0), 0},
        {"velocity moves", false, false, false, Vec3(1, 0, 0), Vec3(0), Vec3(1, 0, 0), 1},
        // Forward Euler of g over 50 steps: y = -g dt^2 (1 + ... + 50).
        {"gravity pulls", false, true, false, Vec3(0), Vec3(0), Vec3(0, -9.81f * 0.0004f * 1275, 0),
         1},
        // A force acts for one step: dv = F / m dt = 0.02 m/s, for 50 steps.
        {"a force over mass", false, false, false, Vec3(0), Vec3(2, 0, 0), Vec3(0.02f, 0, 0), 1},
        {"frozen rotation", false, false, true, Vec3(0), Vec3(0), Vec3(0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* o = Create("Body");
        auto* b = o->AddComponent<Rigidbody>();
        b->isKinematic = c.kinematic;
        b->useGravity = c.gravity;
        b->freezeRotation = c.freeze;
        b->velocity = c.velocity;
        b->angularVelocity = Vec3(0, 1, 0);
        b->angularDrag = 0;
        b->mass = 2;
        b->AddForce(c.force);
        Step(50);
        EXPECT_NEAR(glm::distance(o->position(), c.wantPos), 0.0f, 1e-3f)
            << o->position().x << " " << o->position().y << " " << o->position().z;
        EXPECT_NEAR(AngleBetween(o->rotation(), Identity()), glm::degrees(c.wantYawRad), 0.05f);
        if (c.kinematic) {
            EXPECT_EQ(b->velocity, c.velocity) << "the logic's velocity stays as set";
        }
        world.Destroy(o);
        world.FlushDestroys();
    }
}

TEST_F(Physics, BadNumbersAreReportedNotPropagated) {
    auto* o = Create("Crate");
    auto* b = o->AddComponent<Rigidbody>();
    b->mass = 0;
    b->AddForce(Vec3(1, 0, 0));
    Step();
    EXPECT_TRUE(Logged("Rigidbody on \"Crate\" has mass 0; its forces are ignored"));
    b->velocity = Vec3(std::nanf(""), 0, 0);
    Step();
    EXPECT_TRUE(
        Logged("Rigidbody on \"Crate\" has a velocity that is not a number; it is stopped"));
    EXPECT_EQ(o->position(), Vec3(0));

    auto* lost = Car("Lost", Vec3(std::nanf(""), 0, 0));
    lost->AddComponent<Probe>();
    Trigger("Gate", Vec3(0));
    Step(2);
    const std::string said =
        "Collider on \"Lost\" has a placement that is not a number; it is left out of physics";
    auto w = Warnings();
    EXPECT_EQ(std::count(w.begin(), w.end(), said), 1) << "said once";
    EXPECT_EQ(Events(), std::vector<std::string>{});
}

TEST_F(Physics, BadNumbersNearOtherBodiesStayWithTheirOwn) {
    // Three crates side by side on the ground, touching, under gravity: all go to the solver.
    std::vector<SceneObject*> crates;
    for (int i = 0; i < 3; ++i) {
        auto* c = Car("Crate" + std::to_string(i), Vec3(float(i), 0.5f, 0));
        c->GetComponent<Rigidbody>()->useGravity = true;
        crates.push_back(c);
    }
    auto* flat = Solid("Flat", Vec3(-1.2f, 0.5f, 0));
    flat->GetComponent<BoxCollider>()->size = Vec3(1, 0, 1);
    Step(5);
    crates[0]->GetComponent<Rigidbody>()->mass = -2;
    crates[1]->GetComponent<Rigidbody>()->velocity = Vec3(0, std::nanf(""), 0);
    crates[2]->GetComponent<Rigidbody>()->MovePosition(Vec3(std::nanf(""), 0, 0));
    Step(20);
    auto w = Warnings();
    for (const char* said :
         {"Rigidbody on \"Crate0\" has mass -2; it moves as 1",
          "Rigidbody on \"Crate1\" has a velocity that is not a number; it is stopped",
          "Rigidbody on \"Crate2\" has a placement that is not a number; it is not moved",
          "Collider on \"Flat\" has a size of 0 or less; nothing collides with it"})
        EXPECT_EQ(std::count(w.begin(), w.end(), said), 1) << said;
    for (int i = 0; i < 2; ++i) {
        Vec3 p = crates[size_t(i)]->position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
        EXPECT_NEAR(p.y, 0.5f, 0.03f) << i << ": still resting on the ground";
    }
}

TEST_F(Physics, SolidBodiesStopAgainstEachOtherAndPushByMass) {
    // On the ground (unit boxes at half height), no gravity: only the push moves them.
    auto* pole = Solid("Pole", Vec3(0, 0.5f, 0));
    auto* poleProbe = pole->AddComponent<Probe>();
    auto* car = Car("Car", Vec3(-3.1f, 0.5f, 0), Vec3(10, 0, 0));
    auto* carProbe = car->AddComponent<Probe>();

    // The pole becomes a free body on its first hit, as a knocked-down post does; that
    // neither ends the contact nor starts another.
    struct KnockDown : Component {
        void OnCollisionEnter(const Collision&) override {
            if (!gameObject().GetComponent<Rigidbody>()) gameObject().AddComponent<Rigidbody>();
        }
    };
    pole->AddComponent<KnockDown>();
    Step(30);
    // 0.2 m a step from x = -3.1: the unit boxes touch at step 11, where the still pole stops
    // the car; touching, they stay in contact.
    EXPECT_EQ(Events(), (std::vector<std::string>{"11 Pole hit Car", "11 Car hit Pole"}));
    EXPECT_EQ(poleProbe->lastHit.collider, car->GetComponent<Collider>());
    EXPECT_EQ(poleProbe->lastHit.rigidbody, car->GetComponent<Rigidbody>());
    EXPECT_EQ(carProbe->lastHit.rigidbody, nullptr) << "the pole had no body when hit";
    EXPECT_NEAR(car->position().x, -1.0f, 0.02f) << "stopped at the pole, not in it";
    EXPECT_LT(car->position().x, -0.98f);
    ASSERT_NE(pole->GetComponent<Rigidbody>(), nullptr);

    // Driven on, the car pushes the free pole; a heavier car keeps more of its speed.
    struct Case {
        float carMass;
        float minCarSpeed, maxCarSpeed;  // after the push, m/s
    };
    for (Case c : {Case{1, 1.5f, 3.5f}, Case{10, 4.0f, 5.0f}}) {
        car->GetComponent<Rigidbody>()->MovePosition(Vec3(-1.5f, 0.5f, 0));
        pole->GetComponent<Rigidbody>()->MovePosition(Vec3(0, 0.5f, 0));
        pole->GetComponent<Rigidbody>()->velocity = Vec3(0);
        car->GetComponent<Rigidbody>()->mass = c.carMass;
        car->GetComponent<Rigidbody>()->velocity = Vec3(5, 0, 0);
        Step(25);
        float v = car->GetComponent<Rigidbody>()->velocity.x;
        EXPECT_GT(pole->position().x, car->position().x + 0.98f) << c.carMass;
        EXPECT_GT(pole->position().x, 0.5f) << c.carMass;
        EXPECT_GE(v, c.minCarSpeed) << c.carMass;
        EXPECT_LE(v, c.maxCarSpeed) << c.carMass;
    }
}

// A body's volume as the solver holds it is kept between steps: every way its volume can
// change must reach the solver at the next step.
TEST_F(Physics, ASolvedBodyStopsWithItsVolumeAsItIsNow) {
    struct Case {
        const char* what;
        void (*change)(SceneObject* car, SceneObject* bumper);
    };
    const Case cases[] = {
        {"its box grown", [](SceneObject* car, SceneObject*) {
             car->GetComponent<BoxCollider>()->size = Vec3(3, 1, 1);
         }},
        {"a box below it moved out front", [](SceneObject*, SceneObject* bumper) {
             bumper->SetLocalPosition(Vec3(1, 0, 0));
         }},
        {"its box moved on its object", [](SceneObject* car, SceneObject*) {
             car->GetComponent<BoxCollider>()->center = Vec3(1, 0, 0);
         }},
        {"the car scaled", [](SceneObject* car, SceneObject*) { car->SetLocalScale(Vec3(3, 1, 1)); }},
        {"a new box below it", [](SceneObject* car, SceneObject*) {
             auto* nose = car->world().CreateObject("Nose", car);
             nose->SetLocalPosition(Vec3(1, 0, 0));
             nose->AddComponent<BoxCollider>();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* wall = Solid("Wall", Vec3(0, 0.5f, 0));
        auto* car = Car("Car", Vec3(-3.1f, 0.5f, 0), Vec3(10, 0, 0));
        auto* bumper = Solid("Bumper", Vec3(0), car);
        bumper->SetLocalPosition(Vec3(0));
        auto* body = car->GetComponent<Rigidbody>();
        Step(30);
        ASSERT_NEAR(car->position().x, -1.0f, 0.02f) << "the unit box stops at the wall";
        body->MovePosition(Vec3(-6, 0.5f, 0));
        body->velocity = Vec3(0);
        Step(2);
        c.change(car, bumper);
        body->velocity = Vec3(5, 0, 0);
        Step(60);
        // Its front now reaches 1.5 m ahead of its centre.
        EXPECT_NEAR(car->position().x, -2.0f, 0.03f);
        world.Destroy(wall);
        world.Destroy(car);
        Step();
        Events();
    }
}

TEST_F(Physics, PairsWithoutABodyOrWithinOneBodyAreNotTested) {
    Trigger("Gate", Vec3(0))->AddComponent<Probe>();
    auto* crate = Solid("Crate", Vec3(0));
    crate->AddComponent<Probe>();
    auto* car = Create("Car");
    car->SetPosition(Vec3(20, 0, 0));
    car->AddComponent<Rigidbody>();
    auto* sensor = Trigger("Sensor", Vec3(20, 0, 0));
    sensor->SetParent(car);
    sensor->AddComponent<Probe>();
    Solid("Shell", Vec3(20, 0, 0), car)->AddComponent<Probe>();
    Step(3);
    EXPECT_EQ(Events(), std::vector<std::string>{});
    EXPECT_EQ(world.physics().contactCount(), 0u);

    // A body added at run time: the crate's pairs are tested from the next step.
    auto* body = crate->AddComponent<Rigidbody>();
    body->isKinematic = true;
    Step();
    EXPECT_EQ(Events(), (std::vector<std::string>{"4 Gate enter Crate", "4 Crate enter Gate"}));
}

TEST_F(Physics, TeleportedAndKinematicBodiesAreSeenWhereTheyAre) {
    Trigger("Gate", Vec3(0, 0, 30))->AddComponent<EnterExitProbe>();
    auto* van = Car("Van", Vec3(0));
    van->GetComponent<Rigidbody>()->isKinematic = true;
    auto* bike = Car("Bike", Vec3(0, 0, -30));
    Step();
    van->SetPosition(Vec3(0, 0, 30));
    bike->GetComponent<Rigidbody>()->MovePosition(Vec3(0.5f, 0, 30));
    Step();
    EXPECT_EQ(Events(), (std::vector<std::string>{"2 Gate enter Van", "2 Gate enter Bike"}));
}

TEST_F(Physics, EventsComeInRegistrationOrder) {
    auto* car = Car("Car", Vec3(100, 0, 0));
    car->AddComponent<EnterExitProbe>();
    // Created in another order than the one they lie in.
    auto* c = Trigger("C", Vec3(0, 0, 2));
    auto* a = Trigger("A", Vec3(0, 0, 0));
    auto* b = Trigger("B", Vec3(0, 0, 1));
    (void)a;
    (void)b;
    car->SetPosition(Vec3(0, 0, 1));
    Step();
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"1 Car enter C", "1 Car enter A", "1 Car enter B"}));
    c->SetActive(false);
    c->SetActive(true);  // registered anew: last in line
    Events();
    Step();
    EXPECT_EQ(Events(), std::vector<std::string>{"2 Car enter C"});
}

// Colliders whose objects stay put are not looked at again, unless something else about them
// changed: each of these is seen at the next step, with a parked car beside or in a gate.
struct StillCase {
    const char* name;
    std::function<void(SceneObject* gate, SceneObject* car)> act;
    std::vector<std::string> want;
};

TEST_F(Physics, ChangesOtherThanMovesAreSeenAtTheNextStep) {
    auto box = [](SceneObject* o) { return o->GetComponent<BoxCollider>(); };
    const std::vector<StillCase> cases = {
        {"the gate grows over the car",
         [&](SceneObject* g, SceneObject*) { box(g)->size = Vec3(9); }, {"Gate enter Car"}},
        {"the gate's centre shifts onto the car",
         [&](SceneObject* g, SceneObject*) { box(g)->center = Vec3(3, 0, 0); },
         {"Gate enter Car"}},
        {"the gate's parent moves it onto the car",
         [](SceneObject* g, SceneObject*) { g->parent()->SetPosition(Vec3(3, 0, 0)); },
         {"Gate enter Car"}},
        {"the car's box grows onto the gate",
         [&](SceneObject*, SceneObject* car) { box(car)->size = Vec3(5); }, {"Gate enter Car"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto* holder = Create("Holder");
        auto* gate = Trigger("Gate", Vec3(0), Vec3(2));
        gate->SetParent(holder);
        gate->AddComponent<EnterExitProbe>();
        auto* car = Car("Car", Vec3(3.2f, 0, 0));  // 1.7 m clear of the gate
        car->GetComponent<Rigidbody>()->isKinematic = true;
        Step(2);
        ASSERT_EQ(Events(), std::vector<std::string>{});
        tc.act(gate, car);
        Step();
        EXPECT_EQ(Heard(), tc.want);
        world.Destroy(holder);
        world.Destroy(car);
        world.FlushDestroys();
        Events();
    }

    // Touching the whole time, nothing moving: stays keep coming; a flag written turns the
    // trigger contact into a collision.
    auto* gate = Trigger("Gate", Vec3(0));
    gate->AddComponent<Probe>();
    auto* car = Car("Car", Vec3(1, 0, 0));
    car->GetComponent<Rigidbody>()->isKinematic = true;
    Step(3);
    EXPECT_EQ(Heard(),
              (std::vector<std::string>{"Gate enter Car", "Gate stay Car", "Gate stay Car"}));
    box(gate)->isTrigger = false;
    Step();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Gate exit Car", "Gate hit Car"}));
}

TEST_F(Physics, AColliderTakenUnderABodyPairsAsPartOfIt) {
    auto* gate = Trigger("Gate", Vec3(0));
    gate->AddComponent<EnterExitProbe>();
    auto* crate = Solid("Crate", Vec3(0));  // in the gate, but neither has a body
    auto* car = Car("Car", Vec3(40, 0, 0));
    car->GetComponent<Rigidbody>()->isKinematic = true;
    Step(2);
    EXPECT_EQ(Heard(), std::vector<std::string>{});
    crate->SetParent(car);  // stays where it is, now carried by the car
    Step();
    EXPECT_EQ(Heard(), std::vector<std::string>{"Gate enter Crate"});
    crate->SetParent(nullptr);
    Step();
    EXPECT_EQ(Heard(), std::vector<std::string>{"Gate exit Crate"});
}

// Removing a collider moves another into its place in the physics lists: contacts of the
// rest go on as before, and end when they should.
TEST_F(Physics, ContactsHoldWhenOtherCollidersGo) {
    auto* car = Car("Car", Vec3(0));
    car->GetComponent<Rigidbody>()->isKinematic = true;
    car->AddComponent<EnterExitProbe>();
    std::vector<SceneObject*> gates;
    for (const char* name : {"A", "B", "C", "D"})
        gates.push_back(Trigger(name, Vec3(0)));
    Step();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Car enter A", "Car enter B", "Car enter C",
                                                 "Car enter D"}));
    world.Destroy(gates[0]);  // D, the last, takes its place
    world.FlushDestroys();
    world.Destroy(gates[2]->GetComponent<Collider>());
    world.FlushDestroys();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Car exit A", "Car exit C"}));
    Step(2);
    EXPECT_EQ(world.physics().contactCount(), 2u);
    EXPECT_EQ(Heard(), std::vector<std::string>{});
    gates[3]->SetPosition(Vec3(30, 0, 0));
    Step();
    EXPECT_EQ(Heard(), std::vector<std::string>{"Car exit D"});
    car->SetPosition(Vec3(-30, 0, 0));
    Step();
    EXPECT_EQ(Heard(), std::vector<std::string>{"Car exit B"});
    EXPECT_EQ(world.physics().contactCount(), 0u);
}

// Keeps the set of pairs in contact, by the names of both objects, from enters and exits.
std::set<std::pair<std::string, std::string>> g_touching;
struct TouchProbe : Component {
    static std::pair<std::string, std::string> Key(const Component& self, const Collider& o) {
        auto a = self.gameObject().name(), b = o.gameObject().name();
        return a < b ? std::pair(a, b) : std::pair(b, a);
    }
    void OnTriggerEnter(Collider& o) override { g_touching.insert(Key(*this, o)); }
    void OnTriggerExit(Collider& o) override { g_touching.erase(Key(*this, o)); }
    void OnCollisionEnter(const Collision& c) override { g_touching.insert(Key(*this, *c.collider)); }
    void OnCollisionExit(const Collision& c) override { g_touching.erase(Key(*this, *c.collider)); }
};

// Moving boxes are held by the grid with room and shaped only when a pair needs them, their
// reach kept while they do not turn: the contacts must still be exactly those of every pair
// tested whole, with boxes turned (by themselves or with what they hang from), scaled, off
// their objects' centres, far from the origin, creeping and jumping.
TEST_F(Physics, ContactsOfMovingBoxesAreThoseOfEveryPairTested) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1, 1), size(0.3f, 3), turn(0, 360);
    for (Vec3 origin : {Vec3(0), Vec3(2e4f, 0, -3e4f)}) {
        SCOPED_TRACE(origin.x);
        g_touching.clear();
        auto* scene = Create("Scene");
        scene->SetPosition(origin);
        std::vector<Collider*> all;
        std::vector<SceneObject*> cars;
        // Heard on the walls and sensors: a car's object also hears its sensor's events.
        auto box = [&](SceneObject* o, bool trigger, bool heard) {
            auto* c = o->AddComponent<BoxCollider>();
            c->size = Vec3(size(rng), size(rng), size(rng));
            c->center = Vec3(unit(rng), unit(rng), unit(rng)) * 2.0f;
            c->isTrigger = trigger;
            if (heard) o->AddComponent<TouchProbe>();
            all.push_back(c);
        };
        for (int k = 0; k < 30; ++k) {
            auto* o = Create(fmt::format("Wall{}", k), scene);
            o->SetLocalPosition(Vec3(unit(rng), 0, unit(rng)) * 20.0f);
            o->SetLocalRotation(AngleAxis(turn(rng), kUp));
            box(o, k % 3 == 0, true);
        }
        for (int k = 0; k < 24; ++k) {
            auto* car = Create(fmt::format("Car{}", k), scene);
            car->SetLocalPosition(Vec3(unit(rng), 0, unit(rng)) * 20.0f);
            if (k % 4 == 0) car->SetLocalScale(Vec3(1.5f, 0.8f, 2.0f));
            car->AddComponent<Rigidbody>()->isKinematic = true;
            box(car, false, false);
            auto* sensor = Create(fmt::format("Sensor{}", k), car);
            sensor->SetLocalPosition(Vec3(0, 0, 2));
            sensor->SetLocalRotation(AngleAxis(turn(rng), Vec3(1, 1, 0)));
            box(sensor, true, true);
            cars.push_back(car);
        }
        for (int step = 0; step < 150; ++step) {
            for (size_t k = 0; k < cars.size(); ++k) {
                SceneObject* car = cars[k];
                float stride = (step + int(k)) % 37 == 0 ? 8.0f : 0.3f;  // now and then a jump
                Vec3 p = car->localPosition() + Vec3(unit(rng), 0, unit(rng)) * stride;
                car->SetLocalPosition(glm::clamp(p, Vec3(-25), Vec3(25)));
                // Mostly straight on, as traffic drives: a box's reach is kept while it holds.
                if ((step + int(k)) % 5 == 0)
                    car->SetLocalRotation(car->localRotation() * AngleAxis(unit(rng) * 20, kUp));
                if ((step + int(k)) % 41 == 0) car->SetLocalScale(Vec3(1.2f, 1, 0.9f));
                if ((step + int(k)) % 29 == 0)  // the sensor alone, on the car
                    car->GetChild(0)->SetLocalRotation(AngleAxis(float(step), kRight));
            }
            if (step % 50 == 25) scene->SetLocalRotation(AngleAxis(float(step), kUp));
            Step();
            std::set<std::pair<std::string, std::string>> want;
            size_t touching = 0;
            for (size_t a = 0; a < all.size(); ++a)
                for (size_t b = a + 1; b < all.size(); ++b) {
                    Rigidbody* ra = all[a]->attachedRigidbody();
                    Rigidbody* rb = all[b]->attachedRigidbody();
                    if ((!ra && !rb) || ra == rb || !all[a]->Overlaps(*all[b])) continue;
                    ++touching;
                    // Car against car is heard by neither: counted only.
                    if (ra && rb && !all[a]->isTrigger && !all[b]->isTrigger) continue;
                    want.insert(TouchProbe::Key(*all[a], *all[b]));
                }
            ASSERT_EQ(g_touching, want) << "step " << step;
            ASSERT_EQ(world.physics().contactCount(), touching) << "step " << step;
        }
        world.Destroy(scene);
        world.FlushDestroys();
    }
}

TEST(Shapes, OverlapIsExactForRotatedBoxesAndSpheres) {
    auto box = [](Vec3 c, Vec3 size, float yawDeg) {
        BoxCollider col;
        col.size = size;
        return col.ShapeAt({c, AngleAxis(yawDeg, kUp), Vec3(1)});
    };
    auto ball = [](Vec3 c, float r) {
        SphereCollider col;
        col.radius = r;
        return col.ShapeAt({c, Identity(), Vec3(1)});
    };
    struct Case {
        const char* name;
        ColliderShape a, b;
        bool overlap;
    };
    const Case cases[] = {
        {"axis-aligned boxes touching", box(Vec3(0), Vec3(2), 0), box(Vec3(2, 0, 0), Vec3(2), 0),
         true},
        {"axis-aligned boxes apart", box(Vec3(0), Vec3(2), 0), box(Vec3(2.01f, 0, 0), Vec3(2), 0),
         false},
        // Their bounds overlap, the diamonds do not: corner 1.414 out, gap along the diagonal.
        {"rotated boxes, bounds overlap only", box(Vec3(0), Vec3(2), 45),
         box(Vec3(2.6f, 0, 2.6f), Vec3(2), 45), false},
        {"rotated box corner into a box", box(Vec3(0), Vec3(2), 45),
         box(Vec3(2.3f, 0, 0), Vec3(2), 0), true},
        {"long thin box along its length", box(Vec3(0), Vec3(10, 1, 0.2f), 30),
         box(AngleAxis(30, kUp) * Vec3(4, 0, 0), Vec3(1), 0), true},
        {"long thin box, bounds overlap only", box(Vec3(0), Vec3(10, 1, 0.2f), 30),
         box(Vec3(3, 0, 0), Vec3(1), 0), false},
        {"sphere by a box face", ball(Vec3(1.4f, 0, 0), 0.5f), box(Vec3(0), Vec3(2), 0), true},
        {"sphere off a box corner", ball(Vec3(1.4f, 0, 1.4f), 0.5f), box(Vec3(0), Vec3(2), 0),
         false},
        {"spheres touching", ball(Vec3(0), 1), ball(Vec3(0, 2, 0), 1), true},
        {"spheres apart", ball(Vec3(0), 1), ball(Vec3(0, 2.01f, 0), 1), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShapesOverlap(c.a, c.b), c.overlap) << c.name;
        EXPECT_EQ(ShapesOverlap(c.b, c.a), c.overlap) << c.name << " (swapped)";
    }
}

TEST(Shapes, ScaleAndParentsShapeTheVolume) {
    World w;
    auto* parent = w.CreateObject("Parent");
    parent->SetLocalScale(Vec3(2, 1, 1));
    parent->SetRotation(AngleAxis(90, kUp));
    auto* child = w.CreateObject("Child", parent);
    child->SetLocalPosition(Vec3(1, 0, 0));
    auto* box = child->AddComponent<BoxCollider>();
    box->center = Vec3(0.5f, 0, 0);
    Vec3 mn, mx;
    box->WorldBounds(mn, mx);
    // Local x (scaled by 2) points along world -z after the quarter turn.
    EXPECT_NEAR(glm::distance(child->TransformPoint(box->center), (mn + mx) * 0.5f), 0, 1e-5f);
    EXPECT_NEAR(mx.z - mn.z, 2.0f, 1e-5f);
    EXPECT_NEAR(mx.x - mn.x, 1.0f, 1e-5f);
    EXPECT_NEAR(mn.z, -4.0f, 1e-5f);
}

// Every overlapping pair (i < j) of two groups, found the slow way.
std::set<std::pair<int, int>> BrutePairs(const std::vector<BroadPhase::Box>& boxes,
                                         const std::vector<uint64_t>& groups) {
    std::set<std::pair<int, int>> pairs;
    for (int i = 0; i < int(boxes.size()); ++i)
        for (int j = i + 1; j < int(boxes.size()); ++j) {
            const auto &a = boxes[size_t(i)], &b = boxes[size_t(j)];
            if (groups[size_t(i)] != groups[size_t(j)] && a.min.x <= b.max.x &&
                b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
                a.min.z <= b.max.z && b.min.z <= a.max.z)
                pairs.insert({i, j});
        }
    return pairs;
}

std::pair<int, int> Ordered(int i, int j) {
    return {std::min(i, j), std::max(i, j)};
}

BroadPhase::Box RandomBox(std::mt19937& rng, float spread) {
    std::uniform_real_distribution<float> pos(-spread, spread), size(0.2f, 5), height(-1, 1);
    Vec3 c(pos(rng), height(rng), pos(rng)), h(size(rng), size(rng) * 0.3f, size(rng));
    return {c - h, c + h};
}

TEST(BroadPhaseGrid, FindsExactlyTheOverlappingPairsOfTwoGroups) {
    std::mt19937 rng(7);
    std::vector<BroadPhase::Box> boxes;
    std::vector<uint64_t> groups;
    for (int i = 0; i < 600; ++i) {
        boxes.push_back(RandomBox(rng, 60));
        if (i % 97 == 0)  // a few huge ones, kept aside but for the largest cells
            boxes.back() = {Vec3(-100, -1, i * 0.1f - 30), Vec3(100, 1, i * 0.1f + 30)};
        groups.push_back(i % 5 == 0 ? uint64_t(1 + i % 3) : 0);  // a few bodies, many statics
    }
    boxes[13].max.x = std::numeric_limits<float>::quiet_NaN();  // left out
    for (float cell : {0.0f, 1.0f, 7.5f, 500.0f}) {
        BroadPhase grid;
        grid.SetCellSize(cell);
        std::vector<int> all;
        for (size_t i = 0; i < boxes.size(); ++i)
            all.push_back(grid.Add(boxes[i], groups[i]));
        std::vector<std::pair<int, int>> got;
        grid.ForEachPairOf(all, [&](int i, int j) { got.push_back(Ordered(i, j)); });
        std::set<std::pair<int, int>> unique(got.begin(), got.end());
        EXPECT_EQ(unique.size(), got.size()) << "cell " << cell << ": a pair came twice";
        EXPECT_EQ(unique, BrutePairs(boxes, groups)) << "cell " << cell;
        EXPECT_EQ(grid.oversizedCount() > 0, cell < 100) << "cell " << cell;
    }
}

// Entries kept from build to build: the pairs of the entries that changed, with the earlier
// pairs of the rest, are exactly the overlapping pairs, whatever moved, grew, changed group,
// came or went (the last entry taking a removed one's number), and across cell size changes.
TEST(BroadPhaseGrid, PairsOfChangedEntriesWithTheRestKeptAreAllPairs) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> step(-3, 3), grow(0, 4);
    std::uniform_int_distribution<int> pick(0, 19);
    std::vector<BroadPhase::Box> boxes;
    std::vector<uint64_t> groups;
    BroadPhase grid;
    std::vector<int> changed;
    for (int i = 0; i < 300; ++i) {
        boxes.push_back(RandomBox(rng, 40));
        groups.push_back(uint64_t(i % 4));
        changed.push_back(grid.Add(boxes.back(), groups.back()));
    }
    std::set<std::pair<int, int>> kept;
    for (int build = 0; build < 80; ++build) {
        std::vector<char> isChanged(boxes.size(), 0);
        for (int i : changed)
            isChanged[size_t(i)] = 1;
        std::vector<std::pair<int, int>> got;
        grid.ForEachPairOf(changed, [&](int i, int j) {
            EXPECT_TRUE(isChanged[size_t(i)]) << "build " << build;
            got.push_back(Ordered(i, j));
        });
        std::set<std::pair<int, int>> now(got.begin(), got.end());
        ASSERT_EQ(now.size(), got.size()) << "build " << build << ": a pair came twice";
        for (auto [i, j] : kept)
            if (!isChanged[size_t(i)] && !isChanged[size_t(j)]) now.insert({i, j});
        ASSERT_EQ(now, BrutePairs(boxes, groups)) << "build " << build;
        kept = now;

        // What changes for the next build.
        std::set<int> next;
        for (int i = 0; i < int(boxes.size()); ++i) {
            int what = pick(rng);
            auto& b = boxes[size_t(i)];
            if (what < 6) {  // moves, mostly within its cells
                Vec3 d(step(rng), 0, step(rng));
                b.min += d;
                b.max += d;
            } else if (what == 6) {
                b.max += Vec3(grow(rng) * (build % 9 == 4 ? 20 : 1), 0, 0);  // now and then past
            } else if (what == 7) {                                          // the cell limit
                groups[size_t(i)] = uint64_t(pick(rng) % 4);
                grid.SetGroup(i, groups[size_t(i)]);
            } else if (what == 8) {  // shrinks about its middle, out of some of its cells
                Vec3 mid = (b.min + b.max) * 0.5f;
                b.min = glm::mix(b.min, mid, 0.8f);
                b.max = glm::mix(b.max, mid, 0.8f);
            } else {
                continue;
            }
            grid.Set(i, b);
            next.insert(i);
        }
        if (build % 7 == 3)
            for (int r = 0; r < 10; ++r) {
                int gone = pick(rng) * 7 % int(boxes.size()), last = int(boxes.size()) - 1;
                grid.Remove(gone);
                // The last one takes its number: renumber what is known of it.
                std::set<std::pair<int, int>> renumbered;
                for (auto [i, j] : kept) {
                    if (i == gone || j == gone) continue;
                    renumbered.insert(Ordered(i == last ? gone : i, j == last ? gone : j));
                }
                kept = renumbered;
                bool lastChanged = next.erase(last) > 0;
                next.erase(gone);
                if (lastChanged && gone != last) next.insert(gone);
                boxes[size_t(gone)] = boxes.back();
                groups[size_t(gone)] = groups.back();
                boxes.pop_back();
                groups.pop_back();
            }
        if (build % 7 == 5)
            for (int r = 0; r < 15; ++r) {
                boxes.push_back(RandomBox(rng, 40));
                groups.push_back(uint64_t(r % 4));
                next.insert(grid.Add(boxes.back(), groups.back()));
            }
        if (build % 20 == 10) grid.SetCellSize(build % 40 == 10 ? 3.0f : 0.0f);
        changed.assign(next.begin(), next.end());
    }
}

}  // namespace
}  // namespace kerb::test
