#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/vehicle.h"

namespace kerb {

namespace {
float Approach(float v, float target, float maxStep) {
    if (v < target) return std::min(v + maxStep, target);
    return std::max(v - maxStep, target);
}
float Pedal(float v) {
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}
}  // namespace

void CarController::OnFixedUpdate() {
    float dt = world().deltaTime();
    SceneObject& o = gameObject();
    Rigidbody* body = o.GetComponent<Rigidbody>();
    if (body && (body->isKinematic || !body->enabled())) {
        // Parked: the logic holds the car where it is.
        speed_ = 0;
        braking_ = false;
        return;
    }
    Vec3 fwd = o.forward();
    float v = body ? glm::dot(body->velocity, fwd) : speed_;
    float t = Pedal(throttle);
    float s = Pedal(steer);

    braking_ = false;
    if (handbrake) {
        braking_ = std::abs(v) > 0.01f;
        v = Approach(v, 0, brakeDecel * dt);
    } else if (t > 0) {
        if (v < 0) {
            braking_ = true;
            v = Approach(v, 0, brakeDecel * t * dt);
        } else if (v < maxSpeed) {
            v = std::min(v + acceleration * t * dt, maxSpeed);
        }
    } else if (t < 0) {
        if (v > 0) {
            braking_ = true;
            v = Approach(v, 0, brakeDecel * -t * dt);
        } else if (v > -maxReverseSpeed) {
            v = std::max(v + acceleration * t * dt, -maxReverseSpeed);
        }
    } else {
        v = Approach(v, 0, coastDecel * dt);
    }

    // A standing car does not turn; reversing turns the other way, as on a real car.
    float grip = fullTurnSpeed > 0 ? std::min(std::abs(v) / fullTurnSpeed, 1.0f) : 1.0f;
    float yaw = turnRate * s * grip * (v < 0 ? -1.0f : 1.0f) * dt;
    if (yaw != 0) o.SetRotation(AngleAxis(yaw, kUp) * o.rotation());
    Vec3 newFwd = o.forward();

    speed_ = v;
    if (body) {
        Vec3 vel = newFwd * v;
        if (body->useGravity) vel.y = body->velocity.y;  // gravity keeps its say on the fall
        body->velocity = vel;
    } else {
        o.SetPosition(o.position() + newFwd * v * dt);
    }
}

}  // namespace kerb
