#pragma once
// The vehicle package the game drives its cars with: a camera that follows the chosen car,
// the package's settings (handling type), an arcade car body, the per-car driver input and
// the follow camera of the sample rigs.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

// Handling styles of the package.
enum class HandlingType { Simulator = 0, Racing = 1, SemiArcade = 2, Drift = 3, Fun = 4, Custom = 5 };
const char* ToString(HandlingType t);

// The package's settings object (one per run: world().Service<VehicleSettings>()).
struct VehicleSettings {
    HandlingType handlingType = HandlingType::SemiArcade;
};

// The package's camera: told which car to follow; keeps behind it every frame.
class VehicleCamera : public Component {
public:
    ObjectRef target;
    float distance = 6.0f;
    float height = 2.5f;
    void SetTarget(SceneObject* car);
    void OnLateUpdate() override;
};

// An arcade car body: throttle and steering in [-1, 1] drive its rigid body (or its
// transform when it has none) along its forward axis.
class CarController : public Component {
public:
    float maxSpeed = 30.0f;      // m/s
    float acceleration = 8.0f;   // m/s^2
    float brakeDecel = 20.0f;    // m/s^2
    float turnRate = 60.0f;      // degrees per second at full steer
    float throttle = 0;          // input
    float steer = 0;             // input
    bool handbrake = false;

    float speed() const { return speed_; }
    bool IsBraking() const { return braking_; }
    bool IsReversing() const { return speed_ < -0.01f; }
    void SetWheelInput(float v) { steer = v; }  // answers the steering wheel's message
    void OnFixedUpdate() override;

private:
    float speed_ = 0;
    bool braking_ = false;
};

// Reads the player's input into the car's CarController; switched on and off per car.
class DriverInput : public Component {
public:
    void OnUpdate() override;
    void OnDisable() override;
};

// Follows a target object (the sample camera rigs).
class FollowCamera : public Component {
public:
    ObjectRef target;
    float distance = 6.0f;
    float height = 2.5f;
    void SetTarget(SceneObject* t) { target = ObjectRef(t); }
    void OnLateUpdate() override;
};

}  // namespace kerb
