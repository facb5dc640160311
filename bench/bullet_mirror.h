#pragma once
// The same physics work on Bullet alone, for comparison in the same run: every enabled
// collider of a world as a Bullet object (dynamic bodies as Bullet bodies, triggers as
// objects without contact response, the rest static or kinematic), stepped by Bullet, its
// contact manifolds walked as an event layer would walk them. Objects our logic moves
// (traffic on paths) are handed their new placement before each step, as a game on Bullet
// would have to.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace kerb::bench {

class BulletMirror {
  public:
    explicit BulletMirror(World& w) {
        dynamics_.setGravity(btVector3(0, -9.81f, 0));
        ground_ = Add(std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0),
                      btTransform::getIdentity(), 0, false, false);
        std::vector<Collider*> colliders;
        for (auto* c : w.FindObjectsOfType<BoxCollider>())
            colliders.push_back(c);
        for (auto* c : w.FindObjectsOfType<SphereCollider>())
            colliders.push_back(c);
        for (Collider* c : colliders) {
            if (!c->IsActiveAndEnabled()) continue;
            ColliderShape s = c->WorldShape();
            Rigidbody* rb = c->attachedRigidbody();
            bool dynamic = rb && !rb->isKinematic && !c->isTrigger;
            std::unique_ptr<btCollisionShape> shape;
            if (s.kind == ColliderShape::Kind::Sphere)
                shape = std::make_unique<btSphereShape>(s.radius);
            else
                shape = std::make_unique<btBoxShape>(btVector3(s.half.x, s.half.y, s.half.z));
            Item item;
            item.collider = c;
            item.version = c->gameObject().transformVersion();
            item.body = Add(std::move(shape), Placement(s), dynamic ? rb->mass : 0, rb && !dynamic,
                            c->isTrigger);
            if (dynamic) {
                Vec3 v = rb->velocity;
                item.body->setLinearVelocity(btVector3(v.x, v.y, v.z));
                item.body->setGravity(rb->useGravity ? btVector3(0, -9.81f, 0)
                                                     : btVector3(0, 0, 0));
                if (rb->freezeRotation) item.body->setAngularFactor(0);
                dynamic_.push_back(item.body);
            } else {
                following_.push_back(item);
            }
        }
    }

    // One step: the objects our world moved are placed, Bullet steps, the manifolds are
    // walked; returns the pairs in touch.
    size_t Step(float dt) {
        for (Item& it : following_) {
            uint64_t v = it.collider->gameObject().transformVersion();
            if (v == it.version) continue;
            it.version = v;
            it.body->setWorldTransform(Placement(it.collider->WorldShape()));
            if (!it.body->isKinematicObject()) dynamics_.updateSingleAabb(it.body);
        }
        dynamics_.stepSimulation(dt, 0);
        size_t touching = 0;
        int n = dispatcher_.getNumManifolds();
        for (int i = 0; i < n; ++i)
            touching += dispatcher_.getManifoldByIndexInternal(i)->getNumContacts() > 0;
        return touching;
    }
    void ReverseDynamicVelocities() {
        for (btRigidBody* b : dynamic_)
            b->setLinearVelocity(-b->getLinearVelocity());
    }
    size_t objectCount() const { return size_t(dynamics_.getNumCollisionObjects()); }

  private:
    struct Item {
        Collider* collider;
        btRigidBody* body;
        uint64_t version;
    };
    static btTransform Placement(const ColliderShape& s) {
        btMatrix3x3 basis(s.axis[0].x, s.axis[1].x, s.axis[2].x, s.axis[0].y, s.axis[1].y,
                          s.axis[2].y, s.axis[0].z, s.axis[1].z, s.axis[2].z);
        return btTransform(basis, btVector3(s.center.x, s.center.y, s.center.z));
    }
    btRigidBody* Add(std::unique_ptr<btCollisionShape> shape, const btTransform& at, float mass,
                     bool kinematic, bool trigger) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform = at;
        auto body = std::make_unique<btRigidBody>(info);
        int flags = body->getCollisionFlags();
        if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        body->setCollisionFlags(flags);
        if (kinematic || mass > 0) body->setActivationState(DISABLE_DEACTIVATION);
        // Moving volumes meet everything (a traffic car's sensor finds a static pack); two
        // fixed ones never meet, as in our layer.
        int group = mass > 0    ? int(btBroadphaseProxy::DefaultFilter)
                    : kinematic ? int(btBroadphaseProxy::KinematicFilter)
                                : int(btBroadphaseProxy::StaticFilter);
        int mask = mass > 0 || kinematic
                       ? int(btBroadphaseProxy::AllFilter)
                       : int(btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        dynamics_.addRigidBody(body.get(), group, mask);
        btRigidBody* raw = body.get();
        shapes_.push_back(std::move(shape));
        bodies_.push_back(std::move(body));
        return raw;
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld dynamics_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<Item> following_;
    std::vector<btRigidBody*> dynamic_;
    btRigidBody* ground_ = nullptr;

  public:
    ~BulletMirror() {
        for (auto& b : bodies_)
            dynamics_.removeRigidBody(b.get());
    }
};

}  // namespace kerb::bench
