#pragma once
// Collision volumes. A trigger reports enter / stay / exit of other colliders; solid ones
// report collisions. A pair is tested only when at least one side has a rigid body on its
// object or an ancestor (its attached body).
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kerb {

class Rigidbody;

class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center{0};  // local offset

    // The rigid body on this object or the nearest ancestor, or nullptr.
    Rigidbody* attachedRigidbody() const;
    // World-space bounds used by the broad phase.
    virtual void WorldBounds(Vec3& min, Vec3& max) const = 0;
    virtual bool Overlaps(const Collider& other) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    int proxy_ = -1;  // index in the broad phase
};

class BoxCollider : public Collider {
public:
    Vec3 size{1};
    void WorldBounds(Vec3& min, Vec3& max) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    void WorldBounds(Vec3& min, Vec3& max) const override;
};

struct Collision {
    Collider* collider = nullptr;      // the other collider
    SceneObject* gameObject = nullptr;  // its object
    Rigidbody* rigidbody = nullptr;     // its attached body, if any
    Vec3 relativeVelocity{0};
};

}  // namespace kerb
