/*
 * Turns box and sphere components into world-space shapes from their object's pose, which overlap
 * tests and bounds are then taken from, and registers a collider with the physics world while it
 * is enabled.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace kerb {

namespace {
ColliderShape ShapeBase(const WorldPose& pose, Vec3 center) {
    ColliderShape s;
    // The local centre is scaled, then turned, then moved.
    s.center = pose.position + pose.rotation * (pose.scale * center);
    return s;
}
}  // namespace

// A disabled body does not end the search: it goes on to the object's other bodies and then up
// through the parents.
Rigidbody* Collider::attachedRigidbody() const {
    for (const SceneObject* o = &gameObject(); o; o = o->parent())
        for (auto* b : o->GetComponents<Rigidbody>())
            if (b->enabled()) return b;
    return nullptr;
}

ColliderShape Collider::WorldShape() const {
    return ShapeAt(PoseOf(gameObject()));
}

bool Collider::Overlaps(const Collider& other) const {
    return ShapesOverlap(WorldShape(), other.WorldShape());
}

void Collider::OnEnable() {
    world().physics().Add(this);
}
void Collider::OnDisable() {
    world().physics().Remove(this);
}

ColliderShape BoxCollider::ShapeAt(const WorldPose& pose) const {
    ColliderShape s;
    Vec3 min, max;
    BoxShapeAt(pose, center, size, s, min, max);
    return s;
}

void BoxCollider::WorldBounds(Vec3& mn, Vec3& mx) const {
    WorldShape().Bounds(mn, mx);
}

ColliderShape SphereCollider::ShapeAt(const WorldPose& pose) const {
    ColliderShape s = ShapeBase(pose, center);
    s.kind = ColliderShape::Kind::Sphere;
    Vec3 sc = glm::abs(pose.scale);
    // abs keeps a mirrored scale from giving a negative radius: 0.5 at scale (1, -3, 2) gives 1.5.
    s.radius = std::abs(radius) * std::max({sc.x, sc.y, sc.z});
    return s;
}

void SphereCollider::WorldBounds(Vec3& mn, Vec3& mx) const {
    WorldShape().Bounds(mn, mx);
}

std::string BoxCollider::KerbCheckField(std::string_view field, const Value& v) {
    const Vec3* size = v.As<Vec3>();
    // Written as "not above 0" so that NaN is refused too; other fields and types pass.
    if (field == "size" && size && !(size->x > 0 && size->y > 0 && size->z > 0))
        return "every edge of a box must be above 0";
    return {};
}

std::string SphereCollider::KerbCheckField(std::string_view field, const Value& v) {
    float r;
    if (field == "radius" && v.ToFloat(r) && !(r > 0)) return "a radius must be above 0";
    return {};
}

}  // namespace kerb
