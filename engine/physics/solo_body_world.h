#pragma once
// A Bullet world that steps a lone dynamic body (the player's car on the ground, most of the
// time) without Bullet's general machinery: no island building, no walk of the compound's
// tree, no sweep prediction made only to be thrown away. Every number still comes from
// Bullet's own code (damping, integration, the child contact algorithms, the persistent
// manifolds, the solver) called in Bullet's order on Bullet's own records, so the world is
// left exactly as btDiscreteDynamicsWorld would leave it, and any substep it does not know
// (more bodies, constraints, a sweep, a pair that is not the body on a plane) is Bullet's own.
#include <btBulletDynamicsCommon.h>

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
    btRigidBody* LoneBody();
    bool Sweeps(const btRigidBody& body, const btTransform& predicted) const;
    bool CollideOnPlanes(btRigidBody& body);
    void SolveAlone(btRigidBody& body);
    void Integrate(btRigidBody& body, btScalar timeStep);

    btAlignedObjectArray<btPersistentManifold*> manifolds_;
    btManifoldArray childManifolds_;
    long solo_ = 0, bullet_ = 0;
};

}  // namespace kerb
