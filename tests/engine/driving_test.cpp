// The player's car as a raycast vehicle on solid ground: the handling presets measured, walls
// that stop it, boxes it pushes, traffic that pushes it, triggers it drives through.
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/vehicle.h"
#include "tests/support/test_world.h"

namespace kerb {

// Counts trigger and collision events, in order, with the other side's name.
struct DriveProbe : Component {
    // Tests compare this list whole, so a repeated, missing or misplaced event fails them, and so
    // does a "hit" where only triggers were expected.
    std::vector<std::string> heard;
    void OnTriggerEnter(Collider& o) override { heard.push_back("enter " + o.gameObject().name()); }
    void OnTriggerExit(Collider& o) override { heard.push_back("exit " + o.gameObject().name()); }
    void OnCollisionEnter(const Collision& c) override {
        heard.push_back("hit " + c.gameObject->name());
    }
    void OnCollisionExit(const Collision& c) override {
        heard.push_back("unhit " + c.gameObject->name());
    }

    KERB_DECLARE(DriveProbe)
};

namespace test {
namespace {

// Drives one car at a time and measures it. The three pointers refer to the car made last, so a
// test that needs a fresh one destroys the old car first; otherwise both would stand in the world
// at the same spot.
class CarOnGround : public TestWorld {
  protected:
    SceneObject* car = nullptr;
    Rigidbody* body = nullptr;
    CarController* controller = nullptr;

    void MakeCar(HandlingType type, Vec3 at = Vec3(0)) {
        // Set before the CarController exists, so the car runs under this preset from its first
        // frame, including the second in which it settles.
        world.Service<VehicleSettings>().handlingType = type;
        car = Create("Car");
        car->SetTag("Player");
        car->SetPosition(at);
        body = car->AddComponent<Rigidbody>();
        body->mass = 1200;
        body->drag = 0.1f;
        auto* box = car->AddComponent<BoxCollider>();
        box->size = Vec3(2, 1.5f, 4.5f);
        // Half the height of 1.5 puts the bottom of the box level with the object's position. The
        // length of 4.5 puts the nose 2.25 ahead of it.
        box->center = Vec3(0, 0.75f, 0);
        controller = car->AddComponent<CarController>();
        Seconds(1);  // settles on its springs
    }
    float Speed() const { return glm::length(body->velocity); }
    float Heading() const {
        Vec3 f = car->forward();
        // Zero when facing +z and growing towards +x, so facing +x gives a quarter turn.
        return std::atan2(f.x, f.z);
    }
    // Full throttle until the speed is reached (or the time is up); the seconds it took.
    float AccelerateTo(float speed, float limit = 30) {
        // The throttle stays fully open on return, and callers that want something else set it
        // themselves. The time is counted in whole frames.
        controller->throttle = 1;
        float t = 0;
        while (Speed() < speed && t < limit) {
            Frames(1);
            t += kFrame;
        }
        return t;
    }
    // Holds the speed with the throttle while steering fully right; the radius of the
    // circle it drives, from its speed over its yaw rate.
    float TurnRadiusAt(float speed) {
        AccelerateTo(speed);
        controller->steer = 1;
        // Lets the car settle into its circle before measuring. The throttle is switched fully on
        // below the speed and off above it, which keeps the car close to it.
        for (int i = 0; i < 120; ++i) {
            controller->throttle = Speed() < speed ? 1.0f : 0.0f;
            Frames(1);
        }
        float h0 = Heading();
        float v = 0;
        for (int i = 0; i < 30; ++i) {
            controller->throttle = Speed() < speed ? 1.0f : 0.0f;
            Frames(1);
            v += Speed() / 30;
        }
        // Headings jump from pi to -pi, and remainder takes that out: from 3.1 to -3.1 the plain
        // difference is -6.2, but the turn is about 0.08. This holds while the car makes less than
        // half a turn in the measured time.
        float turned = std::remainder(Heading() - h0, 2 * float(M_PI));
        // The 30 frames last 0.5 s, so turned / 0.5 is the yaw rate and speed over yaw rate is the
        // radius. At 15 m/s, a turn of 0.5 rad in that time is 1 rad/s and gives 15 m.
        return v / std::abs(turned / 0.5f);
    }
    // Greatest angle between heading and travel while steering fully at that speed.
    float DriftAngleAt(float speed) {
        AccelerateTo(speed);
        controller->steer = 1;
        controller->throttle = 1;
        float most = 0;
        for (int i = 0; i < 90; ++i) {
            Frames(1);
            Vec3 v = body->velocity;
            v.y = 0;
            // Below 1 m/s the direction of travel means little, and a zero vector cannot be
            // normalized.
            if (glm::length(v) < 1) continue;
            float c = glm::dot(glm::normalize(v), car->forward());
            // Rounding can push the dot product of two unit vectors just past 1, where acos gives
            // NaN, so it is clamped first.
            most = std::max(most, glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f))));
        }
        return most;
    }
};

struct Range {
    float lo, hi;
};
// Limits for one preset, both ends included: top speed in m/s, seconds from rest to 20 m/s, the
// radius in metres of the circle at 15 m/s, and the drift angle.
struct Handling {
    HandlingType type;
    Range top, zeroTo20, radius15;
    Range drift;  // degrees
};
// The table in vehicle.h.
const Handling kHandling[] = {
    {HandlingType::Simulator, {38.5f, 41.5f}, {3.4f, 4.0f}, {17, 23}, {0, 6}},
    {HandlingType::Racing, {52.5f, 56}, {2.3f, 2.8f}, {11.5f, 15}, {0, 6}},
    {HandlingType::SemiArcade, {45, 48.5f}, {2.9f, 3.4f}, {10.5f, 14}, {0, 6}},
    {HandlingType::Drift, {43.5f, 46.5f}, {2.6f, 3.2f}, {2, 6}, {10, 45}},
    {HandlingType::Fun, {36.5f, 39.5f}, {2.0f, 2.5f}, {8.5f, 11}, {0, 6}},
};

// Each preset gets three new cars, because a measurement leaves its car moving, and steered in the
// turning ones, which would spoil the next.
TEST_F(CarOnGround, EachHandlingTypeStaysInItsDocumentedRanges) {
    for (const Handling& h : kHandling) {
        SCOPED_TRACE(ToString(h.type));
        MakeCar(h.type);
        EXPECT_EQ(controller->wheelsOnGround(), 4);
        float zeroTo20 = AccelerateTo(20);
        // No preset comes near 1000, so this runs for the full 40 s and the speed afterwards is
        // the top speed.
        AccelerateTo(1000, 40);
        float top = Speed();
        world.Destroy(car);
        MakeCar(h.type);
        float radius = TurnRadiusAt(15);
        world.Destroy(car);
        MakeCar(h.type);
        float drift = DriftAngleAt(20);
        world.Destroy(car);
        Frames(1);
        EXPECT_GE(top, h.top.lo);
        EXPECT_LE(top, h.top.hi);
        EXPECT_GE(zeroTo20, h.zeroTo20.lo);
        EXPECT_LE(zeroTo20, h.zeroTo20.hi);
        EXPECT_GE(radius, h.radius15.lo);
        EXPECT_LE(radius, h.radius15.hi);
        EXPECT_GE(drift, h.drift.lo);
        EXPECT_LE(drift, h.drift.hi);
    }
}

TEST_F(TestWorld, DroppedBoxesRestOnTheGroundAndOnStaticGeometry) {
    struct Case {
        Vec3 size;
        bool onPlinth;  // a static 1 m block under it
        float restY;    // its centre at rest: half its height above what it stands on
    };
    const Case cases[] = {
        {Vec3(1), false, 0.5f},
        {Vec3(2, 0.4f, 2), false, 0.2f},
        {Vec3(1, 2, 1), false, 1.0f},
        {Vec3(1), true, 1.5f},
    };
    float x = 0;
    for (const Case& c : cases) {
        // Each case gets its own spot 10 m along x, so boxes left from earlier cases are not in
        // the way.
        x += 10;
        if (c.onPlinth) {
            auto* plinth = Create("Plinth");
            // Centred at half its height of 1, the plinth has its top at y = 1, so a 1 m box on it
            // rests at 1.5. It has no Rigidbody, which is what makes it static.
            plinth->SetPosition(Vec3(x, 0.5f, 0));
            plinth->AddComponent<BoxCollider>()->size = Vec3(3, 1, 3);
        }
        auto* box = Create("Box");
        box->SetPosition(Vec3(x, 4, 0));
        box->AddComponent<BoxCollider>()->size = c.size;
        auto* b = box->AddComponent<Rigidbody>();
        b->useGravity = true;
        b->mass = 10;
        Seconds(3);
        EXPECT_NEAR(box->position().y, c.restY, 0.03f) << c.size.y;
        // The height alone could be right for a box just passing through it, so it must also have
        // stopped moving.
        EXPECT_LT(glm::length(b->velocity), 0.05f) << c.size.y;
    }
}

TEST_F(CarOnGround, StopsAtAWallAtEverySpeedUpToTheTop) {
    // The wall's near face at z = 29.75; the car's nose is 2.25 m ahead of its middle.
    auto* wall = Create("Wall");
    wall->SetPosition(Vec3(0, 2, 30));
    wall->AddComponent<BoxCollider>()->size = Vec3(20, 4, 0.5f);
    for (float speed : {5.0f, 15.0f, 30.0f, 46.0f}) {
        SCOPED_TRACE(speed);
        MakeCar(HandlingType::SemiArcade);
        // Set directly, since the run-up is too short to reach the higher speeds. At 46 m/s the
        // car covers about 0.77 m in a sixtieth of a second, more than the wall's thickness of 0.5
        // m, so noticing the overlap a frame late would break the 6 cm limit.
        body->velocity = Vec3(0, 0, speed);
        controller->throttle = 1;
        float nose = -1e9f;
        for (int i = 0; i < 180; ++i) {
            Frames(1);
            // Keeps the deepest point over all frames, so a nose that goes in and is pushed back
            // out still counts.
            nose = std::max(nose, car->position().z + 2.25f);
        }
        EXPECT_LT(nose, 29.75f + 0.06f) << "never more than 6 cm into the wall";
        // With the nose touching the wall the car's middle is at 29.75 - 2.25 = 27.5, which leaves
        // half a metre to spare.
        EXPECT_LT(car->position().z, 28.0f);
        EXPECT_LT(Speed(), 1.0f) << "stopped";
        world.Destroy(car);
        Frames(1);
    }
}

TEST_F(CarOnGround, PushesALighterBoxAndIsPushedAsideByKinematicTraffic) {
    MakeCar(HandlingType::SemiArcade);
    auto* crate = Create("Crate");
    crate->SetPosition(Vec3(0, 0.5f, 8));
    crate->AddComponent<BoxCollider>();
    auto* cb = crate->AddComponent<Rigidbody>();
    cb->mass = 100;
    cb->useGravity = true;
    controller->throttle = 1;
    Seconds(3);
    EXPECT_GT(crate->position().z, 15.0f) << "pushed ahead";
    // From the car's middle to its nose is 2.25 m, and half of a crate 1 m deep adds 0.5, so 2.75
    // m apart they just touch. The limit allows 5 cm of overlap.
    EXPECT_GT(crate->position().z, car->position().z + 2.7f) << "in front, not run through";

    // A traffic car on its path crosses in front of the standing car and shoves it aside.
    world.Destroy(crate);
    world.Destroy(car);
    Frames(1);
    MakeCar(HandlingType::SemiArcade);
    // Holds the car in place, so that any sideways movement comes from the traffic.
    controller->handbrake = true;
    auto* traffic = Create("Traffic");
    traffic->SetPosition(Vec3(-8, 0, 0));
    traffic->AddComponent<Rigidbody>()->isKinematic = true;
    auto* box = traffic->AddComponent<BoxCollider>();
    // The long side lies along x because this car drives along x without being turned.
    box->size = Vec3(4.5f, 1.5f, 2);
    box->center = Vec3(0, 0.75f, 0);
    for (int i = 0; i < 120; ++i) {  // 6 m/s along x, for 2 s: 12 m
        traffic->SetPosition(traffic->position() + Vec3(0.1f, 0, 0));
        Frames(1);
    }
    EXPECT_NEAR(traffic->position().x, 4, 1e-3f) << "kinematic: not pushed back";
    // The traffic car's front ends at 4 + 2.25 = 6.25, so a car pushed straight ahead of it would
    // have its middle near 7.25. The lower limit leaves room for it to turn or slide off.
    EXPECT_GT(car->position().x, 4.0f) << "pushed aside";
}

TEST_F(CarOnGround, TriggersHearADrivenCarOnceEachInOrder) {
    MakeCar(HandlingType::SemiArcade);
    std::vector<DriveProbe*> gates;
    for (int i = 0; i < 3; ++i) {
        auto* g = Create("Gate" + std::to_string(i));
        // Gates stand at z = 15, 30 and 45 and are 2 m deep, leaving 13 m between them. The car is
        // 4.5 m long, so it has left one gate before it reaches the next, and the order expected
        // below depends on that.
        g->SetPosition(Vec3(0, 2, 15.0f + 15.0f * float(i)));
        auto* c = g->AddComponent<BoxCollider>();
        c->isTrigger = true;
        c->size = Vec3(8, 4, 2);
        gates.push_back(g->AddComponent<DriveProbe>());
    }
    auto* carProbe = car->AddComponent<DriveProbe>();
    controller->throttle = 1;
    Seconds(6);
    // The last gate ends at z = 46. With its middle past 60 the car's tail is beyond 57, so the
    // last exit must have been heard too.
    EXPECT_GT(car->position().z, 60.0f) << "driven through, not stopped";
    for (auto* g : gates)
        EXPECT_EQ(g->heard, (std::vector<std::string>{"enter Car", "exit Car"}));
    EXPECT_EQ(carProbe->heard,
              (std::vector<std::string>{"enter Gate0", "exit Gate0", "enter Gate1", "exit Gate1",
                                        "enter Gate2", "exit Gate2"}));
}

}  // namespace
}  // namespace test
}  // namespace kerb
