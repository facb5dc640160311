#pragma once
// Headless rigid-body physics: each fixed step integrates the bodies' velocities, finds
// overlapping colliders with a broad phase and reports trigger enter / stay / exit and
// collision enter / exit to the components of both objects, after the step.
#include <cstddef>
#include <vector>

namespace kerb {

class World;
class Collider;
class Rigidbody;

class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    void Step(float dt);

    void Add(Collider* c);
    void Remove(Collider* c);
    void Add(Rigidbody* b);
    void Remove(Rigidbody* b);
    size_t colliderCount() const;

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace kerb
