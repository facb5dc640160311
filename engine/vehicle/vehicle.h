#pragma once
// The vehicle package the game drives its cars with: a camera that follows the chosen car,
// the package's settings (handling type), an arcade car body, the per-car driver input and
// the follow camera of the sample rigs.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/physics/contact_solver.h"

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
// gap by that rate per second (and snaps when the gap is over 50 m).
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

    KERB_DECLARE(VehicleCamera, KERB_FIELDS(target, distance, height, damping),
                 KERB_OPS(SetTarget, GetTarget))
};

// How a handling type drives: the player's car takes the preset of the package's handling
// type (Custom: the car's own maxSpeed and acceleration with SemiArcade's chassis). What each
// preset measurably does on flat ground, full throttle from a stop, 1,200 kg (the tests hold
// them to these ranges):
//
//   type        top speed      0 to 20 m/s   turn radius at 15 m/s   drift angle, full lock at 20
//   m/s Simulator   38.5-41.5 m/s  3.4-4.0 s     17-23 m                 under 6 degrees Racing
//   52.5-56 m/s    2.3-2.8 s     11.5-15 m               under 6 degrees SemiArcade  45-48.5
//   m/s    2.9-3.4 s     10.5-14 m               under 6 degrees Drift       43.5-46.5 m/s  2.6-3.2
//   s     2-6 m (it slides round) 10-45 degrees Fun         36.5-39.5 m/s  2.0-2.5 s     8.5-11 m
//   under 6 degrees
struct HandlingPreset {
    float topSpeed;        // m/s where the engine gives out
    float acceleration;    // m/s^2 of engine force per kilogram
    float steerLock;       // degrees of front wheel at a standstill
    float steerFadeSpeed;  // m/s at which the lock is halved
    float frontGrip, rearGrip;
};
HandlingPreset PresetOf(HandlingType t);

// The player's car: a raycast vehicle on its rigid body (four wheels on springs, rear-wheel
// drive, brakes on all four, front steering, the handbrake on the rear). Throttle and
// steering in [-1, 1] drive it: throttle forward drives, backward brakes and then reverses
// (and the other way round). A kinematic (parked) or disabled body is left where it is. A
// car without a body is moved along its forward axis, arcade style. The brake and reverse
// lamps (named messages "StopMove" and "RearMove", bool) follow what the car does.
class CarController : public Component {
  public:
    float maxSpeed = 30.0f;        // m/s, Custom handling and the body-less car
    float maxReverseSpeed = 8.0f;  // m/s
    float acceleration = 8.0f;     // m/s^2, Custom handling and the body-less car
    float brakeDecel = 20.0f;      // m/s^2
    float coastDecel = 2.0f;       // m/s^2 with no throttle
    float turnRate = 60.0f;        // degrees per second at full steer, body-less car
    float fullTurnSpeed = 5.0f;    // m/s from which steering has its full rate, body-less car
    float rideHeight = 0.0f;       // m added to the springs' length (tuning)
    float throttle = 0;            // input
    float steer = 0;               // input
    bool handbrake = false;

    float speed() const { return speed_; }
    bool IsBraking() const { return braking_; }
    bool IsReversing() const { return reversing_; }
    int wheelsOnGround() const { return wheelsOnGround_; }
    void SetWheelInput(float v) { steer = v; }  // answers the steering wheel's message
    void SetThrottle(float v) { throttle = v; }
    void SetHandbrake(bool on) { handbrake = on; }
    void SetRideHeight(float metres);
    // The build of its wheels for its handling, mass and ride height.
    VehicleBuild Build() const;
    void OnFixedUpdate() override;
    void OnDisable() override;

  private:
    void DriveArcade(float dt);
    void Lamps(bool braking, bool reversing);
    float speed_ = 0;
    bool braking_ = false;
    bool reversing_ = false;
    int wheelsOnGround_ = 0;

    KERB_DECLARE(CarController,
                 KERB_FIELDS(maxSpeed, maxReverseSpeed, acceleration, brakeDecel, coastDecel,
                             turnRate, fullTurnSpeed, rideHeight),
                 KERB_STATE(throttle, steer, handbrake),
                 KERB_OPS(SetWheelInput, SetThrottle, SetHandbrake, SetRideHeight),
                 KERB_OP_NAMED(GetWheelsOnGround, wheelsOnGround), KERB_OP_NAMED(GetSpeed, speed),
                 KERB_OPS(IsBraking, IsReversing))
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

    KERB_DECLARE(DriverInput, KERB_FIELDS(throttleAxis, steerAxis, handbrakeKey, throttleKey,
                                          reverseKey, leftKey, rightKey))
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

    KERB_DECLARE(FollowCamera, KERB_FIELDS(target, distance, height, damping),
                 KERB_OPS(SetTarget, GetTarget))
};

}  // namespace kerb
