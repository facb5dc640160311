#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace kerb {

struct PhysicsWorld::Impl {
    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
};

PhysicsWorld::PhysicsWorld(World&) : impl_(new Impl) {}
PhysicsWorld::~PhysicsWorld() { delete impl_; }

void PhysicsWorld::Add(Collider* c) { impl_->colliders.push_back(c); }
void PhysicsWorld::Remove(Collider* c) {
    auto& v = impl_->colliders;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
}
void PhysicsWorld::Add(Rigidbody* b) { impl_->bodies.push_back(b); }
void PhysicsWorld::Remove(Rigidbody* b) {
    auto& v = impl_->bodies;
    v.erase(std::remove(v.begin(), v.end(), b), v.end());
}
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }

void PhysicsWorld::Step(float dt) {
    for (auto* b : impl_->bodies) {
        if (b->isKinematic) continue;
        SceneObject& o = b->gameObject();
        o.SetPosition(o.position() + b->velocity * dt);
    }
}

void Rigidbody::AddForce(Vec3 f) { pendingForce_ += f; }
void Rigidbody::MovePosition(Vec3 p) { gameObject().SetPosition(p); }
void Rigidbody::MoveRotation(Quat q) { gameObject().SetRotation(q); }
void Rigidbody::OnEnable() { world().physics().Add(this); }
void Rigidbody::OnDisable() { world().physics().Remove(this); }

Rigidbody* Collider::attachedRigidbody() const { return gameObject().GetComponentInParent<Rigidbody>(); }
bool Collider::Overlaps(const Collider& other) const {
    Vec3 a0, a1, b0, b1;
    WorldBounds(a0, a1);
    other.WorldBounds(b0, b1);
    return a0.x <= b1.x && b0.x <= a1.x && a0.y <= b1.y && b0.y <= a1.y && a0.z <= b1.z && b0.z <= a1.z;
}
void Collider::OnEnable() { world().physics().Add(this); }
void Collider::OnDisable() { world().physics().Remove(this); }

void BoxCollider::WorldBounds(Vec3& mn, Vec3& mx) const {
    Vec3 c = gameObject().TransformPoint(center);
    Vec3 h = glm::abs(gameObject().lossyScale() * size) * 0.5f;
    mn = c - h;
    mx = c + h;
}
void SphereCollider::WorldBounds(Vec3& mn, Vec3& mx) const {
    Vec3 c = gameObject().TransformPoint(center);
    Vec3 s = glm::abs(gameObject().lossyScale());
    float r = radius * std::max({s.x, s.y, s.z});
    mn = c - Vec3(r);
    mx = c + Vec3(r);
}

}  // namespace kerb
