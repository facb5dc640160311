/*
 * Turns throttle, steer and handbrake into motion once per fixed step. With an enabled,
 * non-kinematic body, the step takes the handling preset, works out wheel forces and a steering
 * angle from the forward speed, and hands them with the wheel build to the physics world, which
 * returns the new speed. Without a body, the speed kept from the last step is changed here and the
 * object is turned and moved directly. Both ways end by passing the braking and reversing state to
 * the lamps, which send messages only on a change.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/vehicle.h"

namespace kerb {

namespace {
// Lands on the target instead of passing it: from 5 towards 0 in steps of 2 gives 3, 1, 0. Braking
// relies on this to stop a car without pushing it the other way.
float Approach(float v, float target, float maxStep) {
    if (v < target) return std::min(v + maxStep, target);
    return std::max(v - maxStep, target);
}
float Pedal(float v) {
    // NaN would pass straight through std::clamp, so a non-finite input counts as a released
    // pedal.
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}
}  // namespace

HandlingPreset PresetOf(HandlingType t) {
    switch (t) {
        case HandlingType::Simulator:
            return {42, 6.5f, 24, 8, 1.6f, 1.7f};
        case HandlingType::Racing:
            return {57, 9.0f, 26, 14, 2.4f, 2.5f};
        case HandlingType::Drift:
            return {47, 8.0f, 30, 16, 2.0f, 1.66f};
        case HandlingType::Fun:
            return {39, 10.0f, 44, 12, 2.6f, 2.6f};
        case HandlingType::SemiArcade:
        case HandlingType::Custom:
            break;
    }
    return {49, 7.5f, 34, 16, 2.0f, 2.0f};
}

namespace {
// Handling of this car: the package's type, Custom taking the car's own figures.
HandlingPreset HandlingOf(const CarController& car, HandlingType t) {
    HandlingPreset p = PresetOf(t);
    if (t == HandlingType::Custom) {
        // The floor of 1 m/s keeps the division by 0.08 * top in OnFixedUpdate away from zero.
        p.topSpeed = std::isfinite(car.maxSpeed) ? std::max(car.maxSpeed, 1.0f) : 30.0f;
        p.acceleration =
            std::isfinite(car.acceleration) ? std::clamp(car.acceleration, 0.5f, 30.0f) : 8.0f;
    }
    return p;
}
}  // namespace

void CarController::SetRideHeight(float metres) {
    rideHeight = std::isfinite(metres) ? std::clamp(metres, -0.15f, 0.3f) : 0.0f;
}

VehicleBuild CarController::Build() const {
    HandlingPreset p = HandlingOf(
        *this, const_cast<CarController*>(this)->world().Service<VehicleSettings>().handlingType);
    VehicleBuild s;
    // Clamped again because rideHeight is a public field that can be set without SetRideHeight;
    // the rest length stays within 0.15 to 0.6 m.
    float ride = std::isfinite(rideHeight) ? std::clamp(rideHeight, -0.15f, 0.3f) : 0.0f;
    s.suspensionRest = 0.3f + ride;
    s.frontGrip = p.frontGrip;
    s.rearGrip = p.rearGrip;
    return s;
}

void CarController::Lamps(bool braking, bool reversing) {
    if (braking != braking_) gameObject().SendMessage("StopMove", Value(braking));
    if (reversing != reversing_) gameObject().SendMessage("RearMove", Value(reversing));
    braking_ = braking;
    reversing_ = reversing;
}

void CarController::OnDisable() {
    Lamps(false, false);
}

void CarController::OnFixedUpdate() {
    float dt = world().deltaTime();
    SceneObject& o = gameObject();
    Rigidbody* body = o.GetComponent<Rigidbody>();
    if (!body) return DriveArcade(dt);
    if (body->isKinematic || !body->enabled()) {
        // Parked: the logic holds the car where it is.
        speed_ = 0;
        Lamps(false, false);
        return;
    }
    HandlingPreset p = HandlingOf(*this, world().Service<VehicleSettings>().handlingType);
    float mass = body->mass > 0 && std::isfinite(body->mass) ? body->mass : 1.0f;
    // Only the part of the velocity along the car's nose counts: negative when rolling back, near
    // zero in a pure sideways slide.
    float v = glm::dot(body->velocity, o.forward());
    if (!std::isfinite(v)) v = 0;
    float t = Pedal(throttle);
    float s = Pedal(steer);
    float perWheel = mass / 4.0f;  // newtons per m/s^2 on each of the four wheels

    VehicleDrive d;
    bool braking = false;
    if (handbrake) {
        // For 1,200 kg and 20 m/s^2, perWheel is 300 and this is 12,000 N: twice the foot brake's
        // share, as two wheels do the work of four.
        d.handbrake = perWheel * 2.0f * brakeDecel;
        braking = std::abs(v) > 0.3f;
    } else if ((t > 0 && v < -0.3f) || (t < 0 && v > 0.3f)) {
        // Against the way it rolls: the brakes first.
        d.brakeForce = perWheel * brakeDecel * std::abs(t);
        braking = true;
    } else if (t != 0) {
        float top = t > 0 ? p.topSpeed : maxReverseSpeed;
        // Full force until close to the top speed, then less and less.
        float room = std::clamp((top - std::abs(v)) / (0.08f * top), 0.0f, 1.0f);
        d.engineForce = t * mass * p.acceleration * 0.5f * room;
    } else {
        d.brakeForce = perWheel * coastDecel;
    }
    // Less lock the faster it goes, as a driver would steer.
    float lock = p.steerLock / (1.0f + std::abs(v) / p.steerFadeSpeed);
    d.steerAngle = glm::radians(lock * s);
    VehicleState state = world().physics().DriveVehicle(*body, Build(), d);
    speed_ = state.forwardSpeed;
    wheelsOnGround_ = state.wheelsOnGround;
    // Judged by the speed after the step and only with backward throttle, so a car merely rolling
    // back shows no reverse lamp.
    Lamps(braking, speed_ < -0.3f && t < 0);
}

void CarController::DriveArcade(float dt) {
    SceneObject& o = gameObject();
    float v = speed_;
    float t = Pedal(throttle);
    float s = Pedal(steer);
    bool braking = false;
    if (handbrake) {
        braking = std::abs(v) > 0.01f;
        v = Approach(v, 0, brakeDecel * dt);
    } else if (t > 0) {
        if (v < 0) {
            braking = true;
            v = Approach(v, 0, brakeDecel * t * dt);
        } else if (v < maxSpeed) {
            v = std::min(v + acceleration * t * dt, maxSpeed);
        }
    } else if (t < 0) {
        if (v > 0) {
            braking = true;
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
    speed_ = v;
    // Moved after the turn, so forward() is already the new heading.
    o.SetPosition(o.position() + o.forward() * v * dt);
    Lamps(braking, v < -0.01f);
}

}  // namespace kerb
