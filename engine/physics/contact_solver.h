#pragma once
// Solid contacts and vehicles on Bullet. The physics world hands it only what needs solving:
// the dynamic bodies near something solid (or on the ground, or carrying a vehicle) and the
// static and kinematic solid colliders near them, as found by our own broad phase. Bodies
// far from everything are integrated by the physics world itself and never reach Bullet.
//
// Everything is added in the order the physics world passes it (registration order), and
// Bullet steps once per call with the given step, so the same input gives the same output.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/collider.h"

namespace kerb {

class Rigidbody;

// A raycast vehicle's build: four wheels, two of them steered at the front.
struct VehicleBuild {
    float wheelRadius = 0.35f;
    float halfTrack = 0.8f;         // wheel x offset from the middle
    float axleOffset = 1.4f;        // wheel z offset of both axles
    float connectionHeight = 0.4f;  // where the suspension meets the body, above its origin
    float suspensionRest = 0.3f;
    float suspensionStiffness = 30.0f;
    float dampingCompression = 2.3f;
    float dampingRelaxation = 4.4f;
    float frontGrip = 1.6f;  // tyre friction slip
    float rearGrip = 1.6f;
    float rollInfluence = 0.1f;
    bool operator==(const VehicleBuild&) const = default;
};

// What drives it this step.
struct VehicleDrive {
    float engineForce = 0;  // newtons on each rear wheel, negative backwards
    float brakeForce = 0;   // newtons on each wheel
    float handbrake = 0;    // newtons on each rear wheel
    float steerAngle = 0;   // radians, positive to the right
};

// What it did at the last step.
struct VehicleState {
    float forwardSpeed = 0;  // m/s along the body's forward axis, negative in reverse
    int wheelsOnGround = 0;
};

class ContactSolver {
  public:
    ContactSolver();
    ~ContactSolver();
    ContactSolver(const ContactSolver&) = delete;
    ContactSolver& operator=(const ContactSolver&) = delete;

    // A dynamic body to solve this step, with its solid volumes in its own frame (centre and
    // axes relative to the body's position and rotation) and a key that changes with them.
    struct BodyIn {
        Rigidbody* body;
        const std::vector<ColliderShape>* localShapes;
        uint64_t shapeKey;
        float mass;  // already checked: finite and above 0
        Vec3 gravity;
        const VehicleBuild* vehicle;  // nullptr: no wheels
        VehicleDrive drive;
    };
    // A static or kinematic solid volume near a dynamic body this step.
    struct FixedIn {
        const Collider* collider;
        ColliderShape shape;  // in the world
        bool kinematic;
    };

    // One step: the bodies and fixed volumes not passed again are dropped from Bullet,
    // new ones are added, all are stepped by dt and the bodies' objects and velocities are
    // written back. The ground is a plane at `groundHeight`.
    void Step(float dt, const std::vector<BodyIn>& bodies, const std::vector<FixedIn>& fixed);
    // Forget a body or collider at once (it is being removed from physics).
    void Forget(const Rigidbody* body);
    void Forget(const Collider* collider);
    VehicleState StateOf(const Rigidbody* body) const;
    bool Holds(const Rigidbody* body) const;
    size_t bodyCount() const;
    size_t fixedCount() const;
    float groundHeight = 0;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kerb
