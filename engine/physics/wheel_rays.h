#pragma once
// The wheel rays of one raycast vehicle, answered exactly as Bullet's own vehicle raycaster
// answers them (the same hit, fraction, point and normal to the bit) at a fraction of the
// cost. Most of that cost is a GJK cast of every wheel ray against the car's own body, which
// the ray starts inside of and so can never hit. Here the body is only tested when the ray
// could reach one of its parts from outside; everything else is Bullet's own ray test.
#include <btBulletDynamicsCommon.h>

#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>

namespace kerb {

class WheelRays : public btVehicleRaycaster {
  public:
    WheelRays(btCollisionWorld& world, btCollisionObject& chassis) : world_(world), chassis_(chassis) {}
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override;

    // False when the segment cannot hit the chassis: for every part, it starts well inside
    // it or passes well clear of its box.
    bool MayHitChassis(const btVector3& from, const btVector3& to) const;

  private:
    btCollisionWorld& world_;
    btCollisionObject& chassis_;
};

}  // namespace kerb
