#pragma once
// A body that physics moves by its velocity. Kinematic bodies are moved by the logic only.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kerb {

class Rigidbody : public Component {
public:
    Vec3 velocity{0};
    Vec3 angularVelocity{0};  // radians per second about the world axes
    float mass = 1.0f;
    float drag = 0.0f;
    bool isKinematic = false;
    bool useGravity = false;
    bool freezeRotation = false;

    void AddForce(Vec3 force);  // applied at the next step, as an acceleration over mass
    void MovePosition(Vec3 p);  // teleports the object (and wakes contacts)
    void MoveRotation(Quat q);
    bool IsSleeping() const { return false; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    Vec3 pendingForce_{0};
};

}  // namespace kerb
