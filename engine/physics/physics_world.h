#pragma once
// Headless rigid-body physics: integrates velocities and reports trigger and collision
// contacts of the colliders (filled in by the physics module).
namespace kerb {

class World;

class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world) : world_(world) {}
    void Step(float dt);

private:
    [[maybe_unused]] World& world_;
};

}  // namespace kerb
