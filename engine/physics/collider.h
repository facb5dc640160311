#pragma once
// Collision volumes. A trigger reports enter / stay / exit of other colliders; solid ones
// report collisions. A pair is tested only when at least one side has a rigid body on its
// object or an ancestor (its attached body).
//
// Boxes are tested as oriented boxes (the object's world rotation and lossy scale), spheres
// as spheres scaled by the largest axis of the lossy scale.
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kerb {

class Rigidbody;

// Half the size of the world-space bounds of a box with these axes and half extents.
inline Vec3 BoxReach(const Vec3& a0, const Vec3& a1, const Vec3& a2, Vec3 half) {
    Vec3 h;
    for (int w = 0; w < 3; ++w)
        h[w] = std::abs(a0[w]) * half[0] + std::abs(a1[w]) * half[1] + std::abs(a2[w]) * half[2];
    return h;
}

// A collider's volume in world space, as the narrow phase sees it.
struct ColliderShape {
    enum class Kind { Box, Sphere };
    Kind kind = Kind::Box;
    Vec3 center{0};
    Vec3 axis[3] = {kRight, kUp, kForward};  // box axes (unit length)
    Vec3 half{0};                            // box half extents along the axes
    float radius = 0;                        // sphere

    // World-space bounds of the volume.
    void Bounds(Vec3& min, Vec3& max) const {
        Vec3 h = kind == Kind::Sphere ? Vec3(radius) : BoxReach(axis[0], axis[1], axis[2], half);
        min = center - h;
        max = center + h;
    }
};

// Exact overlap of two volumes; touching counts as overlapping.
bool ShapesOverlap(const ColliderShape& a, const ColliderShape& b);

// An object's placement in the world: position, rotation and lossy scale.
struct WorldPose {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
};
WorldPose PoseOf(const SceneObject& o);

// A box of `size` about a local `center` at a placement, and its bounds: what
// BoxCollider::ShapeAt and Bounds give, in one pass for the physics step's loop. The bounds
// come from the values being stored, not from the stored shape: read back in pieces right
// after being written whole, it stalls.
// The parts of a box's bounds that only its object's turn and scale change: where its
// centre lies from the object's position, and how far the box reaches from there.
inline void BoxReachAt(const Quat& rotation, Vec3 scale, Vec3 center, Vec3 size, Vec3& offset,
                       Vec3& reach) {
    offset = rotation * (scale * center);
    const glm::mat3 m = glm::mat3_cast(rotation);
    reach = BoxReach(m[0], m[1], m[2], glm::abs(scale * size) * 0.5f);
}

inline void BoxShapeAt(const WorldPose& pose, Vec3 center, Vec3 size, ColliderShape& s, Vec3& min,
                       Vec3& max) {
    Vec3 offset, h;
    BoxReachAt(pose.rotation, pose.scale, center, size, offset, h);
    const Vec3 c = pose.position + offset;
    min = c - h;
    max = c + h;
    const glm::mat3 m = glm::mat3_cast(pose.rotation);
    s.kind = ColliderShape::Kind::Box;
    s.center = c;
    for (int k = 0; k < 3; ++k)
        s.axis[k] = m[k];
    s.half = glm::abs(pose.scale * size) * 0.5f;
    s.radius = 0;
}

class Collider : public Component {
  public:
    Collider() = default;
    // A copy is a new volume: it is registered with physics when it is enabled.
    Collider(const Collider& other)
        : Component(other), isTrigger(other.isTrigger), center(other.center) {}

    bool isTrigger = false;
    Vec3 center{0};  // local offset

    // The enabled rigid body on this object or the nearest ancestor, or nullptr.
    Rigidbody* attachedRigidbody() const;
    // World-space bounds used by the broad phase.
    virtual void WorldBounds(Vec3& min, Vec3& max) const = 0;
    virtual bool Overlaps(const Collider& other) const;
    // The volume at the object's current placement, or at a given one.
    ColliderShape WorldShape() const;
    virtual ColliderShape ShapeAt(const WorldPose& pose) const = 0;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    int proxy_ = -1;  // index in the broad phase

    KERB_DECLARE(Collider, KERB_FIELDS(isTrigger, center))
};

class BoxCollider : public Collider {
  public:
    Vec3 size{1};
    void WorldBounds(Vec3& min, Vec3& max) const override;
    ColliderShape ShapeAt(const WorldPose& pose) const override;

    // Every edge above 0.
    static std::string KerbCheckField(std::string_view field, const Value& v);

    KERB_DECLARE(BoxCollider, KERB_BASE(Collider), KERB_FIELDS(size))
};

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;
    void WorldBounds(Vec3& min, Vec3& max) const override;
    ColliderShape ShapeAt(const WorldPose& pose) const override;

    // A radius above 0.
    static std::string KerbCheckField(std::string_view field, const Value& v);

    KERB_DECLARE(SphereCollider, KERB_BASE(Collider), KERB_FIELDS(radius))
};

struct Collision {
    Collider* collider = nullptr;       // the other collider
    SceneObject* gameObject = nullptr;  // its object
    Rigidbody* rigidbody = nullptr;     // its attached body, if any
    // The other side's body velocity minus this side's (a missing body counts as still).
    Vec3 relativeVelocity{0};
};

}  // namespace kerb
