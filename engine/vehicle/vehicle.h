#pragma once
// The vehicle package the game drives its cars with: a camera that follows the chosen car,
// the package's settings (handling type), an arcade car body, the per-car driver input and
// the follow camera of the sample rigs.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

class Rigidbody;

// Handling styles of the package.
enum class HandlingType {
    Simulator = 0,
    Racing = 1,
    SemiArcade = 2,
    Drift = 3,
    Fun = 4,
    Custom = 5
};
const char* ToString(HandlingType t);

// The package's settings object (one per run: world().Service<VehicleSettings>()).
struct VehicleSettings {
    HandlingType handlingType = HandlingType::SemiArcade;
};

// Where a chase camera wants to be: `distance` behind the target along its heading and
// `height` above it, looking at the target. `damping` 0 snaps there; above 0 it closes the
// gap by that rate per second.
struct ChaseRig {
    float distance = 6.0f;
    float height = 2.5f;
    float damping = 0.0f;
    void Follow(SceneObject& camera, const SceneObject& target, float dt) const;
};

// The package's camera: told which car to follow; keeps behind it every frame.
class VehicleCamera : public Component {
  public:
    ObjectRef target;
    float distance = 6.0f;
    float height = 2.5f;
    float damping = 0.0f;  // 0: stays exactly behind the car
    void SetTarget(SceneObject* car);
    SceneObject* GetTarget() const { return target.get(); }
    void OnLateUpdate() override;
};

// An arcade car body: throttle and steering in [-1, 1] drive its rigid body (or its
// transform when it has none) along its forward axis. A kinematic (parked) body is left
// where it is. The speed is read back from the body each step, so setting the body's
// velocity to zero stops the car.
class CarController : public Component {
  public:
    float maxSpeed = 30.0f;        // m/s
    float maxReverseSpeed = 8.0f;  // m/s
    float acceleration = 8.0f;     // m/s^2
    float brakeDecel = 20.0f;      // m/s^2
    float coastDecel = 2.0f;       // m/s^2 with no throttle
    float turnRate = 60.0f;        // degrees per second at full steer
    float fullTurnSpeed = 5.0f;    // m/s from which steering has its full rate
    float throttle = 0;            // input
    float steer = 0;               // input
    bool handbrake = false;

    float speed() const { return speed_; }
    bool IsBraking() const { return braking_; }
    bool IsReversing() const { return speed_ < -0.01f; }
    void SetWheelInput(float v) { steer = v; }  // answers the steering wheel's message
    void SetThrottle(float v) { throttle = v; }
    void SetHandbrake(bool on) { handbrake = on; }
    void OnFixedUpdate() override;

  private:
    float speed_ = 0;
    bool braking_ = false;
};

// Reads the player's input into the car's CarController; switched on and off per car.
// The throttle and steering axes win when off centre; otherwise the arrow keys drive.
// Switching it off releases the pedals and the wheel, so the car rolls to a stop.
class DriverInput : public Component {
  public:
    std::string throttleAxis = "Vertical";
    std::string steerAxis = "Horizontal";
    std::string handbrakeKey = "Space";
    std::string throttleKey = "Up";
    std::string reverseKey = "Down";  // brakes, then reverses
    std::string leftKey = "Left";
    std::string rightKey = "Right";
    void OnUpdate() override;
    void OnDisable() override;

  private:
    bool warned_ = false;  // a missing car body is reported once
};

// Follows a target object (the sample camera rigs).
class FollowCamera : public Component {
  public:
    ObjectRef target;
    float distance = 6.0f;
    float height = 2.5f;
    float damping = 0.0f;
    void SetTarget(SceneObject* t) { target = ObjectRef(t); }
    SceneObject* GetTarget() const { return target.get(); }
    void OnLateUpdate() override;
};

}  // namespace kerb
