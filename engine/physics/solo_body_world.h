#pragma once
// A Bullet world that steps dynamic bodies that are each alone on the ground (the player's
// car, most of the time) without Bullet's general machinery: no island building, no walk of
// a compound's tree, no sweep prediction made only to be thrown away. Every number still
// comes from Bullet's own code (damping, integration, the child contact algorithms, the
// persistent manifolds, the solver) called in Bullet's order on Bullet's own records, so the
// world is left exactly as btDiscreteDynamicsWorld would leave it. What it does not know
// (kinematic objects, constraints, two bodies near each other, a pair that is not a body on
// a plane, predictive contacts) is left to Bullet's own code.
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>

namespace kerb {

class SoloBodyWorld final : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // Substeps taken by the lean path and by Bullet's own, since the world was made.
    long soloSubsteps() const { return solo_; }
    long bulletSubsteps() const { return bullet_; }

  protected:
    void internalSingleStepSimulation(btScalar timeStep) override;

  private:
    bool Lean() const;
    bool Sweeps(const btRigidBody& body, const btTransform& predicted) const;
    bool AnySweeps() const;
    bool CollideOnPlanes();
    bool IslandsApart();
    void SolveApart();
    bool SolveWithoutContacts();
    void Integrate(btScalar timeStep);

    struct OnPlane {
        btCompoundCollisionAlgorithm* compound;
        btCollisionObject* body;
        btCollisionObject *first, *second;  // as the pair holds them
    };
    btAlignedObjectArray<OnPlane> onPlanes_;
    btAlignedObjectArray<btCollisionObject*> bodies_;
    btAlignedObjectArray<btPersistentManifold*> manifolds_;
    btAlignedObjectArray<btTransform> predicted_;
    btManifoldArray childManifolds_;
    long solo_ = 0, bullet_ = 0;
};

}  // namespace kerb
