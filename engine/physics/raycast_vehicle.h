#pragma once
// A raycast vehicle that steps as Bullet's btRaycastVehicle does, to the bit: the same float
// operations in the same order on the same wheel records (btWheelInfo). It leaves out what
// no one reads: each wheel's placement is worked out once a substep instead of twice,
// the wheel's drawn transform is never built (only the column of it that is its axle), the
// vehicle's speed in km/h is not kept, and the rays go straight to our WheelRays. The wheels'
// tyre directions and frictions are worked out four at a time in SIMD lanes, each lane
// Bullet's own operations in its order.
//
// Its axes are the solver's: x to the right, y up, z forward.
#include <btBulletDynamicsCommon.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <vector>

#include "engine/physics/wheel_rays.h"

namespace kerb {

class RaycastVehicle final : public btActionInterface {
  public:
    RaycastVehicle(btRigidBody& chassis, WheelRays& rays);

    // As btRaycastVehicle::addWheel.
    btWheelInfo& AddWheel(const btVector3& connection, const btVector3& direction,
                          const btVector3& axle, btScalar suspensionRest, btScalar radius,
                          const btRaycastVehicle::btVehicleTuning& tuning, bool front);
    int wheelCount() const { return int(wheels_.size()); }
    btWheelInfo& wheel(int k) { return wheels_[size_t(k)]; }
    const btWheelInfo& wheel(int k) const { return wheels_[size_t(k)]; }

    // One substep: suspension, tyres and wheel spin, as btRaycastVehicle::updateVehicle.
    void Step(btScalar step);
    void updateAction(btCollisionWorld*, btScalar step) override { Step(step); }
    void debugDraw(btIDebugDraw*) override {}

  private:
    void CastRay(btWheelInfo& w);
    void Suspension();
    void Friction(btScalar step);

    btRigidBody& chassis_;
    WheelRays& rays_;
    btRigidBody& ground_;  // what a wheel on anything stands on, as Bullet's vehicle has it
    std::vector<btWheelInfo> wheels_;
    std::vector<btVector3> forward_, axle_;
    std::vector<btScalar> forwardImpulse_, sideImpulse_, rolling_;
};

}  // namespace kerb
