#pragma once
// Headless rigid-body physics: each fixed step integrates the bodies' velocities, finds
// overlapping colliders with a broad phase and reports trigger enter / stay / exit and
// collision enter / exit to the components of both objects, after the step.
//
// Rules the logic can count on:
// - A pair is tested when at least one side has an enabled rigid body on its object or an
//   ancestor, and the two sides are not attached to the same body.
// - A trigger on either side makes it a trigger contact (enter, stay each later step,
//   exit); two solid colliders make a collision (enter, exit). Solid contacts of dynamic
//   bodies are resolved (contact_solver.h): a resolved contact is a collision in progress,
//   entered once and exited when the two are apart. Triggers never push.
// - The ground is a solid plane at groundHeight() under everything.
// - Each event goes to the components of both colliders' objects (each gets the other
//   collider) and to the attached body's object when that is another object; one object
//   never gets the same event twice. Only enabled components on active objects get it.
// - Step events come in the order of their pair (the colliders' registration serials).
// - A collider that is disabled, destroyed or switched off while in contact ends its
//   contacts at once: the exit goes to whoever of the two sides is still active, while the
//   collider and its object still exist (during event delivery it waits behind the events
//   already queued). A contact whose enter was never delivered ends without an exit.
// - Colliders are seen where their objects are at each step, however they got there.
// - Broad phase: a uniform grid over the ground plane (broad_phase.h) kept from step to
//   step; narrow phase: boxes as oriented boxes (separating axes), spheres exactly
//   (shapes.cpp). A step looks again only at colliders that moved (with their object or an
//   ancestor), were written to, are new or have a dynamic body; the pairs of two others hold
//   as they were. A moving box that is not dynamic is held by the grid with room around its
//   bounds, and shaped only when a pair's bounds meet: the true bounds and shapes still
//   decide every pair.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/contact_solver.h"

namespace kerb {

class World;
class Collider;
class Rigidbody;

class PhysicsWorld {
  public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    void Step(float dt);

    void Add(Collider* c);
    void Remove(Collider* c);
    void Add(Rigidbody* b);
    void Remove(Rigidbody* b);
    size_t colliderCount() const;

    size_t bodyCount() const;
    size_t contactCount() const;  // trigger and collision contacts open now
    uint64_t stepCount() const;   // steps taken since the world began
    Vec3 gravity() const;
    void SetGravity(Vec3 g);
    // Broad-phase cell edge in metres; 0 (the default) picks it from the colliders' sizes.
    void SetCellSize(float metres);
    float groundHeight() const;
    void SetGroundHeight(float y);
    // Drives the body as a raycast vehicle at the next step (call it every fixed step the
    // car is driven; a body not driven for a step loses its wheels). Returns what the
    // vehicle did at the last step.
    VehicleState DriveVehicle(Rigidbody& body, const VehicleBuild& build,
                              const VehicleDrive& drive);
    // Colliders whose shape was taken again at the last step (the rest were unchanged).
    size_t changedCount() const;
    // Dynamic bodies and fixed volumes handed to the contact solver at the last step.
    size_t solvedBodyCount() const;
    size_t solvedFixedCount() const;

  private:
    struct Impl;
    Impl* impl_;
};

}  // namespace kerb
