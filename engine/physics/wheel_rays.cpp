#include "engine/physics/wheel_rays.h"

#include <algorithm>
#include <cmath>

namespace kerb {

namespace {

// Bullet's ray cast against a convex part never reports a hit for a ray that starts inside
// it, and never tests a part of a compound whose box the ray misses; these keep the parts
// skipped here well clear of both edges.
constexpr btScalar kInside = 0.01f;
constexpr btScalar kClear = 0.05f;

// Whether the segment a-b comes within the box [lo, hi].
bool SegmentTouchesBox(const btVector3& a, const btVector3& b, const btVector3& lo,
                       const btVector3& hi) {
    btScalar t0 = 0, t1 = 1;
    for (int k = 0; k < 3; ++k) {
        btScalar d = b[k] - a[k];
        if (std::abs(d) < btScalar(1e-12)) {
            if (a[k] < lo[k] || a[k] > hi[k]) return false;
            continue;
        }
        btScalar u = (lo[k] - a[k]) / d, v = (hi[k] - a[k]) / d;
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

// Whether p (in the part's own frame) is well inside the part; false when unsure.
bool WellInside(const btCollisionShape& part, const btVector3& p) {
    if (part.getShapeType() == BOX_SHAPE_PROXYTYPE) {
        btVector3 h = static_cast<const btBoxShape&>(part).getHalfExtentsWithMargin();
        return std::abs(p.x()) < h.x() - kInside && std::abs(p.y()) < h.y() - kInside &&
               std::abs(p.z()) < h.z() - kInside;
    }
    if (part.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        btScalar r = static_cast<const btSphereShape&>(part).getRadius() - kInside;
        return r > 0 && p.length2() < r * r;
    }
    return false;
}

// The segment against an infinite plane: a hit where it crosses from one side to the other,
// the normal facing the side it came from.
void RayOnPlane(btCollisionObject& o, const btStaticPlaneShape& plane, const btVector3& from,
                const btVector3& to, btCollisionWorld::RayResultCallback& hits) {
    const btTransform& at = o.getWorldTransform();
    const btVector3& n = plane.getPlaneNormal();
    btScalar a = n.dot(at.invXform(from)) - plane.getPlaneConstant();
    btScalar b = n.dot(at.invXform(to)) - plane.getPlaneConstant();
    if (a * b >= 0) return;
    btScalar fraction = a / (a - b);
    if (!(fraction < hits.m_closestHitFraction)) return;
    btCollisionWorld::LocalRayResult hit(&o, nullptr, at.getBasis() * (a > 0 ? n : -n),
                                         fraction);
    hits.addSingleResult(hit, true);
}

}  // namespace

bool WheelRays::MayHitChassis(const btVector3& from, const btVector3& to) const {
    const btCollisionShape* shape = chassis_.getCollisionShape();
    const btTransform& body = chassis_.getWorldTransform();
    btVector3 a = body.invXform(from), b = body.invXform(to);
    if (!shape->isCompound()) return !WellInside(*shape, a);
    auto* compound = const_cast<btCompoundShape*>(static_cast<const btCompoundShape*>(shape));
    const btVector3 grow(kClear, kClear, kClear);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        const btCompoundShapeChild& child = compound->getChildList()[i];
        const btCollisionShape& part = *child.m_childShape;
        if (WellInside(part, child.m_transform.invXform(a))) continue;  // a wheel's own ray
        // The part's box as the compound's own tree holds it.
        btVector3 lo, hi;
        if (child.m_node) {
            lo = child.m_node->volume.Mins();
            hi = child.m_node->volume.Maxs();
        } else {
            part.getAabb(child.m_transform, lo, hi);
        }
        if (SegmentTouchesBox(a, b, lo - grow, hi + grow)) return true;
    }
    return false;
}

void* WheelRays::castRay(const btVector3& from, const btVector3& to,
                         btVehicleRaycasterResult& result) {
    btCollisionWorld::ClosestRayResultCallback hits(from, to);
    const btTransform fromAt(btQuaternion::getIdentity(), from);
    const btTransform toAt(btQuaternion::getIdentity(), to);
    // The ray as Bullet's tree tests boxes against it.
    btVector3 dir = (to - from).normalized(), inverse;
    unsigned signs[3];
    for (int k = 0; k < 3; ++k) {
        inverse[k] = dir[k] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / dir[k];
        signs[k] = inverse[k] < 0;
    }
    btScalar length = dir.dot(to - from);

    const btCollisionObjectArray& objects = world_.getCollisionObjectArray();
    for (int i = 0; i < objects.size() && hits.m_closestHitFraction > 0; ++i) {
        btCollisionObject* o = objects[i];
        auto* proxy = static_cast<btDbvtProxy*>(o->getBroadphaseHandle());
        if (!proxy || !proxy->leaf || !hits.needsCollision(proxy)) continue;
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() == STATIC_PLANE_PROXYTYPE) {
            RayOnPlane(*o, *static_cast<const btStaticPlaneShape*>(shape), from, to, hits);
            continue;
        }
        btVector3 bounds[2] = {proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs()};
        btScalar enter = 1;
        if (!btRayAabb2(from, inverse, signs, bounds, enter, 0, length)) continue;
        if (o == &chassis_ && !MayHitChassis(from, to)) continue;
        btCollisionWorld::rayTestSingle(fromAt, toAt, o, shape, o->getWorldTransform(), hits);
    }
    // What Bullet's own vehicle raycaster makes of the closest hit.
    if (!hits.hasHit()) return nullptr;
    const btRigidBody* body = btRigidBody::upcast(hits.m_collisionObject);
    if (!body || !body->hasContactResponse()) return nullptr;
    result.m_hitPointInWorld = hits.m_hitPointWorld;
    result.m_hitNormalInWorld = hits.m_hitNormalWorld;
    result.m_hitNormalInWorld.normalize();
    result.m_distFraction = hits.m_closestHitFraction;
    return const_cast<btRigidBody*>(body);
}

}  // namespace kerb
