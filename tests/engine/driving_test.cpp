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
    std::vector<std::string> heard;
    void OnTriggerEnter(Collider& o) override { heard.push_back("enter " + o.gameObject().name()); }
    void OnTriggerExit(Collider& o) override { heard.push_back("exit " + o.gameObject().name()); }
    void OnCollisionEnter(const Collision& c) override {
        heard.push_back("hit " + c.gameObject->name());
    }
    void OnCollisionExit(const Collision& c) override {
        heard.push_back("unhit " + c.gameObject->name());
    }
};
KERB_REGISTER_TYPE(DriveProbe) {}

namespace test {
namespace {

class CarOnGround : public TestWorld {
  protected:
    SceneObject* car = nullptr;
    Rigidbody* body = nullptr;
    CarController* controller = nullptr;

    void MakeCar(HandlingType type, Vec3 at = Vec3(0)) {
        world.Service<VehicleSettings>().handlingType = type;
        car = Create("Car");
        car->SetTag("Player");
        car->SetPosition(at);
        body = car->AddComponent<Rigidbody>();
        body->mass = 1200;
        body->drag = 0.1f;
        auto* box = car->AddComponent<BoxCollider>();
        box->size = Vec3(2, 1.5f, 4.5f);
        box->center = Vec3(0, 0.75f, 0);
        controller = car->AddComponent<CarController>();
        Seconds(1);  // settles on its springs
    }
    float Speed() const { return glm::length(body->velocity); }
    float Heading() const {
        Vec3 f = car->forward();
        return std::atan2(f.x, f.z);
    }
    // Full throttle until the speed is reached (or the time is up); the seconds it took.
    float AccelerateTo(float speed, float limit = 30) {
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
        float turned = std::remainder(Heading() - h0, 2 * float(M_PI));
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
            if (glm::length(v) < 1) continue;
            float c = glm::dot(glm::normalize(v), car->forward());
            most = std::max(most, glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f))));
        }
        return most;
    }
};

struct Range {
    float lo, hi;
};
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

TEST_F(CarOnGround, EachHandlingTypeStaysInItsDocumentedRanges) {
    for (const Handling& h : kHandling) {
        SCOPED_TRACE(ToString(h.type));
        MakeCar(h.type);
        EXPECT_EQ(controller->wheelsOnGround(), 4);
        float zeroTo20 = AccelerateTo(20);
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

}  // namespace
}  // namespace test
}  // namespace kerb
