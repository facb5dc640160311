#pragma once
// The wheel rays of one raycast vehicle, answered as Bullet's own vehicle raycaster answers
// them at a fraction of the cost. Most of that cost was a GJK cast of every wheel ray
// against the car's own body, which the ray starts inside of and so can never hit, and a
// walk over Bullet's tree for the two or three objects near the car.
//
// Here the objects are taken from Bullet's list and tested against their boxes in its tree
// with its own box test, so the same ones are tested (in another order: a tie between two
// hits at the same fraction may go the other way); the car's body only when the ray could
// reach one of its parts from outside; the ground plane exactly, where Bullet's two
// triangles are up to an ulp of the fraction off. Every other test is Bullet's own, to the
// bit.
#include <btBulletDynamicsCommon.h>

#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>

namespace kerb {

class WheelRays : public btVehicleRaycaster {
  public:
    // The world's broad phase must be Bullet's tree (btDbvtBroadphase), as the solver's is.
    WheelRays(btCollisionWorld& world, btCollisionObject& chassis)
        : world_(world), chassis_(chassis) {}
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override;

  private:
    // False when the segment cannot hit the chassis: for every part, it starts well inside
    // it or passes well clear of the part's box.
    bool MayHitChassis(const btVector3& from, const btVector3& to) const;

    btCollisionWorld& world_;
    btCollisionObject& chassis_;
};

}  // namespace kerb
