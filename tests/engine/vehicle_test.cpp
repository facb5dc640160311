// The vehicle package: path mover, cameras, arcade car and per-car driver input.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/path_mover.h"
#include "engine/vehicle/vehicle.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

constexpr float kTol = 1e-3f;

::testing::AssertionResult Near(Vec3 got, Vec3 want) {
    if (glm::distance(got, want) < 0.02f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.x << ", " << got.y << ", " << got.z << ") is not (" << want.x << ", "
           << want.y << ", " << want.z << ")";
}

class Vehicles : public TestWorld {
  protected:
    // Whole game seconds in frames of exactly 1/50 s, so that distances come out round.
    void GameSeconds(float s) {
        int n = int(std::lround(s * 50));
        for (int i = 0; i < n; ++i)
            world.Step(0.02f);
    }
    // A mover made while its object is off, so it starts with these values.
    PathMover* Mover(std::vector<Vec3> points, float speed, bool loop = true) {
        auto* o = Create("Taxi");
        o->SetActive(false);
        auto* m = o->AddComponent<PathMover>();
        m->points = std::move(points);
        m->speed = speed;
        m->loop = loop;
        o->SetActive(true);
        return m;
    }
    static std::vector<Vec3> Square() {
        return {Vec3(0), Vec3(10, 0, 0), Vec3(10, 0, 10), Vec3(0, 0, 10)};
    }
};

TEST_F(Vehicles, PathMoverGoesRoundASquareFacingTheWayItGoes) {
    auto* m = Mover(Square(), 5);
    SceneObject& o = m->gameObject();
    struct Expect {
        float at;  // game seconds since the start
        Vec3 pos;
        Vec3 facing;
    };
    const Expect checks[] = {
        {1, Vec3(5, 0, 0), kRight},    {3, Vec3(10, 0, 5), kForward}, {5, Vec3(5, 0, 10), -kRight},
        {7, Vec3(0, 0, 5), -kForward}, {9, Vec3(5, 0, 0), kRight},  // round again
    };
    float now = 0;
    for (const auto& c : checks) {
        GameSeconds(c.at - now);
        now = c.at;
        SCOPED_TRACE(c.at);
        EXPECT_TRUE(Near(o.position(), c.pos));
        EXPECT_TRUE(Near(o.forward(), c.facing));
    }
    EXPECT_NEAR(m->distanceTravelled(), 45.0f, 0.05f);
}

TEST_F(Vehicles, PathMoverFollowsWaypointObjectsAndStopsAtTheEndOfAnOpenPath) {
    auto* car = Create("Car");
    car->SetActive(false);
    auto* m = car->AddComponent<PathMover>();
    for (Vec3 p : {Vec3(0, 0, 0), Vec3(0, 0, 4), Vec3(3, 0, 4)}) {
        auto* w = Create("Waypoint");
        w->SetPosition(p);
        m->waypoints.emplace_back(w);
    }
    m->loop = false;
    m->speed = 2;
    car->SetActive(true);
    GameSeconds(2);
    EXPECT_TRUE(Near(car->position(), Vec3(0, 0, 4)));
    GameSeconds(10);
    EXPECT_TRUE(Near(car->position(), Vec3(3, 0, 4)));
    EXPECT_TRUE(m->IsFinished());
    EXPECT_TRUE(Near(car->forward(), kRight)) << "keeps facing along its last leg";
}

// On a straight leg a mover writes only the position: a turn written by anyone else, of the
// car or of what it hangs under, must still give way to its facing at its next move, and
// what hangs below the car must turn with it.
TEST_F(Vehicles, AMoverOnAStraightLegKeepsFacingItsWayWhateverTurnedIt) {
    struct Case {
        const char* what;
        bool turnCar, turnParent, turnBack;
    };
    const Case cases[] = {
        {"the car turned by someone else", true, false, false},
        {"its parent turned", false, true, false},
        {"its parent turned and back", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* parent = Create("Traffic");
        auto* car = Create("Car", parent);
        auto* body = Create("Body", car);
        body->SetLocalPosition({0, 0, 1});
        car->SetActive(false);
        auto* m = car->AddComponent<PathMover>();
        m->points = {Vec3(0), Vec3(100, 0, 0)};
        m->loop = false;
        m->speed = 5;
        car->SetActive(true);
        GameSeconds(1);
        ASSERT_TRUE(Near(body->forward(), kRight));
        const Quat quarter = AngleAxis(90, kUp);
        if (c.turnCar) car->SetRotation(quarter * car->rotation());
        if (c.turnParent) parent->SetRotation(quarter);
        if (c.turnBack) {
            GameSeconds(0.02f);
            parent->SetRotation(Identity());
        }
        GameSeconds(0.02f);
        GameSeconds(0.02f);  // a move that writes only the position
        // The facing is the path's in the world, whatever the parent's turn.
        EXPECT_TRUE(Near(car->forward(), kRight));
        EXPECT_TRUE(Near(body->forward(), kRight));
        EXPECT_TRUE(Near(body->position(), car->position() + kRight));
        world.Destroy(parent);
        world.Step(0.02f);
    }
}

// Waypoints are read where they are each frame: one moved (or its parent moved) bends the path.
TEST_F(Vehicles, PathMoverFollowsWaypointsThatMove) {
    auto* car = Create("Car");
    car->SetActive(false);
    auto* m = car->AddComponent<PathMover>();
    auto* route = Create("Route");
    for (Vec3 p : {Vec3(0, 0, 0), Vec3(0, 0, 10)}) {
        auto* w = Create("Waypoint", route);
        w->SetLocalPosition(p);
        m->waypoints.emplace_back(w);
    }
    m->loop = false;
    m->speed = 1;
    car->SetActive(true);
    GameSeconds(2);
    EXPECT_TRUE(Near(car->position(), Vec3(0, 0, 2)));
    route->SetPosition({100, 0, 0});  // the whole route moves under the car
    GameSeconds(1);
    EXPECT_TRUE(Near(car->position(), Vec3(100, 0, 3)));
    m->waypoints[1]->SetLocalPosition({0, 0, 4});  // the end comes closer
    GameSeconds(2);
    EXPECT_TRUE(Near(car->position(), Vec3(100, 0, 4)));
    EXPECT_TRUE(m->IsFinished());
}

// Cars on one loop share its waypoints: what one car sees of a moved or destroyed point,
// every car sees in the same frame.
TEST_F(Vehicles, CarsSharingALoopAllFollowItsPointsMovingAndGoing) {
    auto* route = Create("Route");
    std::vector<ObjectRef> square;
    for (Vec3 p : Square()) {
        auto* w = Create("Waypoint", route);
        w->SetLocalPosition(p);
        square.emplace_back(w);
    }
    std::vector<SceneObject*> cars;
    for (int first : {0, 2}) {
        auto* car = Create("Car");
        car->SetActive(false);
        auto* m = car->AddComponent<PathMover>();
        for (int i = 0; i < 4; ++i)
            m->waypoints.push_back(square[size_t((first + i) % 4)]);
        m->speed = 5;
        car->SetActive(true);
        cars.push_back(car);
    }
    GameSeconds(1);
    EXPECT_TRUE(Near(cars[0]->position(), Vec3(5, 0, 0)));
    EXPECT_TRUE(Near(cars[1]->position(), Vec3(5, 0, 10)));
    route->SetPosition({100, 0, 0});
    GameSeconds(1);
    EXPECT_TRUE(Near(cars[0]->position(), Vec3(110, 0, 0)));
    EXPECT_TRUE(Near(cars[1]->position(), Vec3(100, 0, 10)));
    // The corner the first car just passed goes. Each car keeps its leg's number on what is
    // left: the first, whose list lost a point before its leg, jumps to the far side; the
    // second, whose list lost one after its leg, drives on.
    world.Destroy(square[1].get());
    GameSeconds(1);
    EXPECT_TRUE(Near(cars[0]->position(), Vec3(105, 0, 10)));
    EXPECT_TRUE(Near(cars[1]->position(), Vec3(100, 0, 5)));
}

// A car given another loop drives it from then on, the old loop's points no longer pull it,
// and a copy of a car keeps its loop when the original lets go of it and goes.
TEST_F(Vehicles, ACarFollowsItsNewLoopAfterTheLoopChanges) {
    auto loopAt = [&](Vec3 origin) {
        std::vector<ObjectRef> points;
        for (Vec3 p : Square()) {
            auto* w = Create("Waypoint");
            w->SetPosition(origin + p);
            points.emplace_back(w);
        }
        return points;
    };
    const Vec3 newOrigin(100, 0, 0);
    std::vector<ObjectRef> oldLoop = loopAt(Vec3(0)), newLoop = loopAt(newOrigin);
    auto* car = Create("Car");
    car->SetActive(false);
    auto* m = car->AddComponent<PathMover>();
    m->waypoints = oldLoop;
    m->speed = 5;
    car->SetActive(true);
    GameSeconds(1);
    SceneObject* copy = world.Instantiate(*car, car->position(), car->rotation());
    GameSeconds(1);  // a copy starts its path afresh
    EXPECT_TRUE(Near(copy->position(), Vec3(5, 0, 0)));
    m->waypoints = newLoop;
    world.Destroy(car);
    GameSeconds(3);
    EXPECT_TRUE(Near(copy->position(), Vec3(10, 0, 10))) << "the copy drives the old loop";

    copy->GetComponent<PathMover>()->waypoints = newLoop;
    oldLoop[2]->SetPosition({50, 0, 50});
    auto onNewLoop = [&](Vec3 p) {
        Vec3 q = p - newOrigin;
        bool inside = q.x > -kTol && q.x < 10 + kTol && q.z > -kTol && q.z < 10 + kTol;
        bool edge = std::abs(q.x) < kTol || std::abs(q.x - 10) < kTol || std::abs(q.z) < kTol ||
                    std::abs(q.z - 10) < kTol;
        return inside && edge && std::abs(q.y) < kTol;
    };
    GameSeconds(0.5f);
    Vec3 start = copy->position();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(onNewLoop(copy->position())) << copy->position().x << " " << copy->position().z;
        GameSeconds(1);
    }
    EXPECT_TRUE(Near(copy->position(), start)) << "a whole lap of the new loop";
}

TEST_F(Vehicles, PauseForATimeResumesByItselfInGameTime) {
    auto* m = Mover(Square(), 5);
    SceneObject& o = m->gameObject();
    GameSeconds(1);
    m->Pause(2);
    EXPECT_TRUE(m->IsPaused());
    world.SetTimeScale(0.5f);
    Seconds(3.9f);  // under 2 game seconds
    EXPECT_TRUE(m->IsPaused());
    EXPECT_TRUE(Near(o.position(), Vec3(5, 0, 0)));
    world.SetTimeScale(1);
    GameSeconds(0.5f);  // the pause ends 0.05 s into this: 0.45 s of driving
    EXPECT_FALSE(m->IsPaused());
    EXPECT_NEAR(o.position().x, 5.0f + 5 * 0.45f, 0.01f);
}

TEST_F(Vehicles, PauseWithoutATimeWaitsForResume) {
    auto* m = Mover(Square(), 5);
    SceneObject& o = m->gameObject();
    GameSeconds(1);
    m->Pause(0);
    GameSeconds(700);
    EXPECT_TRUE(m->IsPaused());
    EXPECT_TRUE(Near(o.position(), Vec3(5, 0, 0)));
    m->Resume();
    GameSeconds(0.5f);
    EXPECT_TRUE(Near(o.position(), Vec3(7.5f, 0, 0)));
    // Resume cancels a pending timed pause too.
    m->Pause(10);
    m->Resume();
    GameSeconds(0.5f);
    EXPECT_TRUE(Near(o.position(), Vec3(10, 0, 0)));
}

TEST_F(Vehicles, SpeedChangesTakeEffectAtOnceAndByName) {
    auto* m = Mover(Square(), 5);
    SceneObject& o = m->gameObject();
    GameSeconds(1);
    m->SetSpeed(m->GetSpeed() - 0.25f);
    GameSeconds(1);
    EXPECT_NEAR(o.position().x, 5 + 4.75f, kTol * 10);
    EXPECT_TRUE(m->Call("SetSpeed", Value(0.0f)));
    GameSeconds(1);
    EXPECT_NEAR(o.position().x, 9.75f, kTol * 10);
    EXPECT_TRUE(m->Call("Pause", Value(1.0f)));
    EXPECT_TRUE(m->IsPaused());
}

TEST_F(Vehicles, PathMoverWithoutAPathSaysSoAndStaysPut) {
    auto* m = Mover({}, 5);
    m->gameObject().SetPosition(Vec3(1, 2, 3));
    GameSeconds(1);
    EXPECT_TRUE(Logged("PathMover on \"Taxi\" has 0 path points; it needs two to move"));
    EXPECT_EQ(m->gameObject().position(), Vec3(1, 2, 3));
}

TEST_F(Vehicles, TrafficOnAPathRunsThroughTriggers) {
    struct Counter : Component {
        int enters = 0, exits = 0;
        void OnTriggerEnter(Collider&) override { ++enters; }
        void OnTriggerExit(Collider&) override { ++exits; }
    };
    auto* gate = Create("Gate");
    gate->SetPosition(Vec3(10, 0, 5));
    gate->AddComponent<BoxCollider>()->isTrigger = true;
    auto* counter = gate->AddComponent<Counter>();

    auto* m = Mover(Square(), 5);
    SceneObject& car = m->gameObject();
    car.AddComponent<Rigidbody>()->isKinematic = true;
    car.AddComponent<BoxCollider>();
    GameSeconds(8);  // one lap past the gate
    EXPECT_EQ(counter->enters, 1);
    EXPECT_EQ(counter->exits, 1);
}

TEST_F(Vehicles, CamerasKeepBehindTheirTargetAndCanBeRetargeted) {
    for (bool vehicleCam : {true, false}) {
        SCOPED_TRACE(vehicleCam ? "VehicleCamera" : "FollowCamera");
        auto* a = Create("A");
        a->SetPosition(Vec3(10, 0, 0));
        a->SetRotation(AngleAxis(90, kUp));  // facing +x
        auto* b = Create("B");
        b->SetPosition(Vec3(0, 0, 50));
        auto* cam = Create("Cam");
        Component* rig;
        if (vehicleCam)
            rig = cam->AddComponent<VehicleCamera>();
        else
            rig = cam->AddComponent<FollowCamera>();
        EXPECT_TRUE(rig->Call("SetTarget", Value(a)));
        Frames(1);
        EXPECT_TRUE(Near(cam->position(), Vec3(4, 2.5f, 0)));
        EXPECT_TRUE(Near(glm::normalize(a->position() - cam->position()), cam->forward()));

        a->SetPosition(Vec3(20, 0, 0));
        Frames(1);
        EXPECT_TRUE(Near(cam->position(), Vec3(14, 2.5f, 0))) << "follows every frame";

        rig->Call("SetTarget", Value(b));
        Frames(1);
        EXPECT_TRUE(Near(cam->position(), Vec3(0, 2.5f, 44)));

        world.Destroy(b);
        Frames(2);
        EXPECT_TRUE(Near(cam->position(), Vec3(0, 2.5f, 44)))
            << "a lost target leaves it where it was";
        for (auto* o : {a, cam})
            world.Destroy(o);
        Frames(1);
    }
}

class Driving : public Vehicles {
  protected:
    SceneObject* MakeCar(std::string name, bool withBody = true) {
        auto* car = Create(std::move(name));
        if (withBody) car->AddComponent<Rigidbody>();
        car->AddComponent<CarController>();
        car->AddComponent<DriverInput>();
        return car;
    }
    void Axes(float vertical, float horizontal) {
        world.input().SetAxis("Vertical", vertical);
        world.input().SetAxis("Horizontal", horizontal);
    }
};

TEST_F(Driving, InputDrivesTheCarItIsOnAndSwitchedOffLeavesItAlone) {
    auto* mine = MakeCar("Mine");
    auto* stolen = MakeCar("Stolen");
    stolen->SetPosition(Vec3(50, 0, 0));
    stolen->GetComponent<DriverInput>()->SetEnabled(false);

    Axes(1, 0);
    GameSeconds(1);
    // SemiArcade handling pulls at 7.5 m/s^2 from standing: about 3.75 m in the second.
    EXPECT_NEAR(mine->position().z, 3.5f, 0.5f);
    EXPECT_NEAR(stolen->position().x, 50, 0.01f);
    EXPECT_NEAR(stolen->position().z, 0, 0.01f);

    // Take over the other car: the first one rolls out and stops, the second drives off.
    mine->GetComponent<DriverInput>()->SetEnabled(false);
    stolen->GetComponent<DriverInput>()->SetEnabled(true);
    GameSeconds(6);
    auto* ctl = mine->GetComponent<CarController>();
    EXPECT_EQ(ctl->throttle, 0.0f);
    EXPECT_NEAR(ctl->speed(), 0.0f, 0.05f);
    float parkedAt = mine->position().z;
    GameSeconds(1);
    EXPECT_NEAR(mine->position().z, parkedAt, 0.02f);
    EXPECT_GT(stolen->position().z, 20.0f);
}

TEST_F(Driving, ParkedCarStaysWhileItsInputIsOn) {
    auto* car = MakeCar("Car");
    Axes(1, 1);
    GameSeconds(1);
    auto* body = car->GetComponent<Rigidbody>();
    body->velocity = Vec3(0);
    body->angularVelocity = Vec3(0);
    body->isKinematic = true;
    Vec3 p = car->position();
    Quat q = car->rotation();
    GameSeconds(1);
    EXPECT_EQ(car->position(), p);
    EXPECT_EQ(car->rotation(), q);
    body->isKinematic = false;  // released: drives on from standing
    GameSeconds(0.5f);
    EXPECT_GT(glm::distance(car->position(), p), 0.5f);
}

TEST_F(Driving, BrakingReversingAndSteering) {
    for (bool withBody : {true, false}) {
        SCOPED_TRACE(withBody ? "rigid body" : "transform only");
        auto* car = MakeCar("Car", withBody);
        auto* ctl = car->GetComponent<CarController>();
        Axes(1, 0);
        GameSeconds(2);
        // Input is read each frame after the physics steps, so it acts one step late. The
        // raycast vehicle pulls at 7.5 m/s^2, a little less with its drag and tyres.
        if (withBody)
            EXPECT_NEAR(ctl->speed(), 14.0f, 1.0f);
        else
            EXPECT_NEAR(ctl->speed(), 99 * 0.16f, 0.01f);
        EXPECT_FALSE(ctl->IsBraking());

        float before = ctl->speed();
        Axes(-1, 0);
        GameSeconds(0.2f);
        EXPECT_TRUE(ctl->IsBraking());
        if (withBody)
            EXPECT_NEAR(ctl->speed(), before - 9 * 0.4f, 1.0f) << "brakes at about 20 m/s^2";
        else
            EXPECT_NEAR(ctl->speed(), 16.0f - 9 * 0.4f, 0.01f) << "brakes at 20 m/s^2";
        GameSeconds(1.5f);
        EXPECT_TRUE(ctl->IsReversing());
        EXPECT_FALSE(ctl->IsBraking());

        // Full right lock at speed turns right (clockwise seen from above).
        Axes(1, 1);
        GameSeconds(3);
        EXPECT_GT(car->forward().x, 0.3f);
        world.Destroy(car);
        Frames(1);
    }
}

TEST_F(Driving, InputWithoutACarControllerIsReportedOnce) {
    auto* o = Create("Husk");
    o->AddComponent<DriverInput>();
    Frames(3);
    EXPECT_EQ(Warnings(),
              std::vector<std::string>{"DriverInput on \"Husk\" has no CarController to drive"});
}

TEST(VehicleSettingsService, HoldsTheHandlingTypeForTheRun) {
    World w;
    auto& s = w.Service<VehicleSettings>();
    EXPECT_EQ(s.handlingType, HandlingType::SemiArcade);
    s.handlingType = HandlingType::Drift;
    EXPECT_EQ(w.Service<VehicleSettings>().handlingType, HandlingType::Drift);
    EXPECT_STREQ(ToString(HandlingType::Drift), "Drift");
}

TEST(VehicleTypes, SceneDataCanSetFieldsAndCallOperationsByName) {
    struct Want {
        const char* type;
        std::vector<const char*> fields, ops;
    };
    const Want wants[] = {
        {"Rigidbody",
         {"velocity", "angularVelocity", "isKinematic", "freezeRotation", "useGravity"},
         {"AddForce"}},
        {"BoxCollider", {"isTrigger", "center", "size"}, {}},
        {"SphereCollider", {"isTrigger", "center", "radius"}, {}},
        {"PathMover",
         {"waypoints", "points", "speed", "loop"},
         {"SetSpeed", "Pause", "Resume", "IsPaused"}},
        {"VehicleCamera", {"target", "distance", "height"}, {"SetTarget"}},
        {"FollowCamera", {"target", "distance", "height"}, {"SetTarget"}},
        {"CarController",
         {"maxSpeed", "throttle", "steer", "handbrake"},
         {"SetWheelInput", "IsBraking", "IsReversing"}},
        {"DriverInput", {"throttleAxis", "steerAxis"}, {}},
    };
    for (const auto& w : wants) {
        const TypeInfo* t = TypeRegistry::Get().Find(w.type);
        ASSERT_NE(t, nullptr) << w.type;
        for (auto* f : w.fields)
            EXPECT_NE(t->FindField(f), nullptr) << w.type << "." << f;
        for (auto* op : w.ops)
            EXPECT_NE(t->FindOp(op), nullptr) << w.type << "." << op;
    }
}

}  // namespace
}  // namespace kerb::test
