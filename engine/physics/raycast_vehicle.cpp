// Ported from Bullet's btRaycastVehicle.cpp (Bullet 3.24, Copyright (c) 2005 Erwin Coumans,
// zlib licence): every expression that reaches a result is Bullet's own, in its order, so that
// the car drives to the bit as Bullet's vehicle drives it (tests/engine/wheel_rays_test).
#include "engine/physics/raycast_vehicle.h"

namespace kerb {

namespace {

constexpr int kUp = 1, kForward = 2;

// The wheels stand on Bullet's fixed body: no mass, no velocity, at the origin. Its terms in
// Bullet's sums are zeros, which change no sum of the chassis' own terms, so they are left out.

// Bullet's rolling friction of one wheel: the impulse that stops it rolling, shared among the
// wheels on the ground and held within maxImpulse.
btScalar RollingFriction(const btRigidBody& body, const btVector3& at, const btVector3& direction,
                         btScalar maxImpulse, int wheelsOnGround) {
    btScalar denom0 = body.computeImpulseDenominator(at, direction);
    btScalar relaxation = 1.f;
    btScalar jacDiagABInv = relaxation / denom0;
    btVector3 relPos = at - body.getCenterOfMassPosition();
    btVector3 vel = body.getVelocityInLocalPoint(relPos);
    btScalar vrel = direction.dot(vel);
    btScalar j1 = -vrel * jacDiagABInv / btScalar(wheelsOnGround);
    btSetMin(j1, maxImpulse);
    btSetMax(j1, -maxImpulse);
    return j1;
}

// Bullet's resolveSingleBilateral against the ground: the impulse along `normal` that takes
// a fifth of the contact point's speed that way.
btScalar SideImpulse(const btRigidBody& body, const btVector3& at, const btVector3& normal) {
    if (normal.length2() > btScalar(1.1)) return 0;
    btVector3 relPos = at - body.getCenterOfMassPosition();
    btVector3 vel = body.getVelocityInLocalPoint(relPos);
    btVector3 aJ = body.getCenterOfMassTransform().getBasis().transpose() * (relPos.cross(normal));
    btVector3 minvJt = body.getInvInertiaDiagLocal() * aJ;
    btScalar jacDiagAB = body.getInvMass() + minvJt.dot(aJ);
    btScalar jacDiagABInv = btScalar(1.) / jacDiagAB;
    btScalar relVel = normal.dot(vel);
    btScalar contactDamping = btScalar(0.2);
    return -contactDamping * relVel * jacDiagABInv;
}

}  // namespace

RaycastVehicle::RaycastVehicle(btRigidBody& chassis, WheelRays& rays)
    : chassis_(chassis), rays_(rays), ground_(getFixedBody()) {}

btWheelInfo& RaycastVehicle::AddWheel(const btVector3& connection, const btVector3& direction,
                                      const btVector3& axle, btScalar suspensionRest,
                                      btScalar radius,
                                      const btRaycastVehicle::btVehicleTuning& tuning,
                                      bool front) {
    btWheelInfoConstructionInfo ci;
    ci.m_chassisConnectionCS = connection;
    ci.m_wheelDirectionCS = direction;
    ci.m_wheelAxleCS = axle;
    ci.m_suspensionRestLength = suspensionRest;
    ci.m_wheelRadius = radius;
    ci.m_suspensionStiffness = tuning.m_suspensionStiffness;
    ci.m_wheelsDampingCompression = tuning.m_suspensionCompression;
    ci.m_wheelsDampingRelaxation = tuning.m_suspensionDamping;
    ci.m_frictionSlip = tuning.m_frictionSlip;
    ci.m_bIsFrontWheel = front;
    ci.m_maxSuspensionTravelCm = tuning.m_maxSuspensionTravelCm;
    ci.m_maxSuspensionForce = tuning.m_maxSuspensionForce;
    wheels_.emplace_back(ci);
    // Bullet leaves these unset until the first substep.
    wheels_.back().m_raycastInfo.m_suspensionLength = suspensionRest;
    wheels_.back().m_raycastInfo.m_isInContact = false;
    size_t n = wheels_.size();
    forward_.resize(n);
    axle_.resize(n);
    forwardImpulse_.resize(n);
    sideImpulse_.resize(n);
    return wheels_.back();
}

// The wheel's axle in the world as Bullet reads it off the wheel's drawn transform: steering
// and spin turn the wheel's own basis. Only the right column of that transform is read, and it
// takes only the right column of the wheel's basis, so the rest of the basis is never built;
// the column is worked out as Bullet's matrix product works out each of its entries.
btVector3 RaycastVehicle::Axle(const btWheelInfo& w) const {
    btVector3 up = -w.m_raycastInfo.m_wheelDirectionWS;
    const btVector3& right = w.m_raycastInfo.m_wheelAxleWS;
    btQuaternion steeringOrn(up, w.m_steering);
    btMatrix3x3 steeringMat(steeringOrn);
    btQuaternion rotatingOrn(right, -w.m_rotation);
    btMatrix3x3 rotatingMat(rotatingOrn);
    btMatrix3x3 turn = steeringMat * rotatingMat;
    const btVector3 left(-right[0], -right[1], -right[2]);
    return -btVector3(left.dot(turn[0]), left.dot(turn[1]), left.dot(turn[2]));
}

void RaycastVehicle::CastRay(btWheelInfo& w) {
    btWheelInfo::RaycastInfo& ray = w.m_raycastInfo;
    btScalar raylen = w.getSuspensionRestLength() + w.m_wheelsRadius;
    btVector3 rayvector = ray.m_wheelDirectionWS * (raylen);
    const btVector3& source = ray.m_hardPointWS;
    ray.m_contactPointWS = source + rayvector;
    const btVector3& target = ray.m_contactPointWS;

    btVehicleRaycaster::btVehicleRaycasterResult hit;
    void* object = rays_.WheelRays::castRay(source, target, hit);
    ray.m_groundObject = nullptr;
    if (!object) {
        ray.m_suspensionLength = w.getSuspensionRestLength();
        w.m_suspensionRelativeVelocity = btScalar(0.0);
        ray.m_contactNormalWS = -ray.m_wheelDirectionWS;
        w.m_clippedInvContactDotSuspension = btScalar(1.0);
        return;
    }
    btScalar param = hit.m_distFraction;
    ray.m_contactNormalWS = hit.m_hitNormalInWorld;
    ray.m_isInContact = true;
    ray.m_groundObject = &ground_;

    btScalar hitDistance = param * raylen;
    ray.m_suspensionLength = hitDistance - w.m_wheelsRadius;
    btScalar minSuspensionLength =
        w.getSuspensionRestLength() - w.m_maxSuspensionTravelCm * btScalar(0.01);
    btScalar maxSuspensionLength =
        w.getSuspensionRestLength() + w.m_maxSuspensionTravelCm * btScalar(0.01);
    if (ray.m_suspensionLength < minSuspensionLength) ray.m_suspensionLength = minSuspensionLength;
    if (ray.m_suspensionLength > maxSuspensionLength) ray.m_suspensionLength = maxSuspensionLength;
    ray.m_contactPointWS = hit.m_hitPointInWorld;

    btScalar denominator = ray.m_contactNormalWS.dot(ray.m_wheelDirectionWS);
    if (denominator >= btScalar(-0.1)) {
        w.m_suspensionRelativeVelocity = btScalar(0.0);
        w.m_clippedInvContactDotSuspension = btScalar(1.0) / btScalar(0.1);
    } else {
        btVector3 relpos = ray.m_contactPointWS - chassis_.getCenterOfMassPosition();
        btVector3 velocity = chassis_.getVelocityInLocalPoint(relpos);
        btScalar projVel = ray.m_contactNormalWS.dot(velocity);
        btScalar inv = btScalar(-1.) / denominator;
        w.m_suspensionRelativeVelocity = projVel * inv;
        w.m_clippedInvContactDotSuspension = inv;
    }
}

void RaycastVehicle::Suspension() {
    btScalar chassisMass = btScalar(1.) / chassis_.getInvMass();
    for (btWheelInfo& w : wheels_) {
        if (!w.m_raycastInfo.m_isInContact) {
            w.m_wheelsSuspensionForce = btScalar(0.0);
            continue;
        }
        btScalar lengthDiff = (w.getSuspensionRestLength() - w.m_raycastInfo.m_suspensionLength);
        btScalar force = w.m_suspensionStiffness * lengthDiff * w.m_clippedInvContactDotSuspension;
        btScalar relVel = w.m_suspensionRelativeVelocity;
        btScalar damping =
            relVel < btScalar(0.0) ? w.m_wheelsDampingCompression : w.m_wheelsDampingRelaxation;
        force -= damping * relVel;
        w.m_wheelsSuspensionForce = force * chassisMass;
        if (w.m_wheelsSuspensionForce < btScalar(0.)) w.m_wheelsSuspensionForce = btScalar(0.);
    }
}

void RaycastVehicle::Friction(btScalar timeStep) {
    const int n = wheelCount();
    if (!n) return;
    int wheelsOnGround = 0;
    for (int i = 0; i < n; ++i) {
        if (wheels_[size_t(i)].m_raycastInfo.m_groundObject) ++wheelsOnGround;
        sideImpulse_[size_t(i)] = btScalar(0.);
        forwardImpulse_[size_t(i)] = btScalar(0.);
    }
    for (int i = 0; i < n; ++i) {
        btWheelInfo& w = wheels_[size_t(i)];
        if (!w.m_raycastInfo.m_groundObject) continue;
        btVector3& axle = axle_[size_t(i)];
        axle = Axle(w);
        const btVector3& surfNormalWS = w.m_raycastInfo.m_contactNormalWS;
        btScalar proj = axle.dot(surfNormalWS);
        axle -= surfNormalWS * proj;
        axle = axle.normalize();
        forward_[size_t(i)] = surfNormalWS.cross(axle);
        forward_[size_t(i)].normalize();
        // Bullet scales this by its side stiffness, which is 1.
        sideImpulse_[size_t(i)] = SideImpulse(chassis_, w.m_raycastInfo.m_contactPointWS, axle);
    }

    btScalar sideFactor = btScalar(1.);
    btScalar fwdFactor = 0.5;
    bool sliding = false;
    for (int i = 0; i < n; ++i) {
        btWheelInfo& w = wheels_[size_t(i)];
        forwardImpulse_[size_t(i)] = btScalar(0.);
        w.m_skidInfo = btScalar(1.);
        if (!w.m_raycastInfo.m_groundObject) continue;
        btScalar rollingFriction = 0.f;
        if (w.m_engineForce != 0.f) {
            rollingFriction = w.m_engineForce * timeStep;
        } else {
            btScalar defaultRollingFrictionImpulse = 0.f;
            btScalar maxImpulse = w.m_brake ? w.m_brake : defaultRollingFrictionImpulse;
            rollingFriction = RollingFriction(chassis_, w.m_raycastInfo.m_contactPointWS,
                                              forward_[size_t(i)], maxImpulse, wheelsOnGround);
        }
        btScalar maximp = w.m_wheelsSuspensionForce * timeStep * w.m_frictionSlip;
        btScalar maximpSide = maximp;
        btScalar maximpSquared = maximp * maximpSide;
        forwardImpulse_[size_t(i)] = rollingFriction;
        btScalar x = (forwardImpulse_[size_t(i)]) * fwdFactor;
        btScalar y = (sideImpulse_[size_t(i)]) * sideFactor;
        btScalar impulseSquared = (x * x + y * y);
        if (impulseSquared > maximpSquared) {
            sliding = true;
            btScalar factor = maximp / btSqrt(impulseSquared);
            w.m_skidInfo *= factor;
        }
    }
    if (sliding) {
        for (int i = 0; i < n; ++i) {
            btWheelInfo& w = wheels_[size_t(i)];
            if (sideImpulse_[size_t(i)] != btScalar(0.) && w.m_skidInfo < btScalar(1.)) {
                forwardImpulse_[size_t(i)] *= w.m_skidInfo;
                sideImpulse_[size_t(i)] *= w.m_skidInfo;
            }
        }
    }

    for (int i = 0; i < n; ++i) {
        btWheelInfo& w = wheels_[size_t(i)];
        btVector3 relPos = w.m_raycastInfo.m_contactPointWS - chassis_.getCenterOfMassPosition();
        if (forwardImpulse_[size_t(i)] != btScalar(0.))
            chassis_.applyImpulse(forward_[size_t(i)] * (forwardImpulse_[size_t(i)]), relPos);
        if (sideImpulse_[size_t(i)] != btScalar(0.)) {
            btVector3 sideImp = axle_[size_t(i)] * sideImpulse_[size_t(i)];
            // Roll influence about the chassis' own up, not the world's. (Bullet pushes the
            // ground back too, which its lack of mass ignores.)
            btVector3 up = chassis_.getCenterOfMassTransform().getBasis().getColumn(kUp);
            relPos -= up * (up.dot(relPos) * (1.f - w.m_rollInfluence));
            chassis_.applyImpulse(sideImp, relPos);
        }
    }
}

void RaycastVehicle::Step(btScalar step) {
    const btTransform& chassisTrans = chassis_.getCenterOfMassTransform();
    for (btWheelInfo& w : wheels_) {
        btWheelInfo::RaycastInfo& ray = w.m_raycastInfo;
        ray.m_isInContact = false;
        ray.m_hardPointWS = chassisTrans(w.m_chassisConnectionPointCS);
        ray.m_wheelDirectionWS = chassisTrans.getBasis() * w.m_wheelDirectionCS;
        ray.m_wheelAxleWS = chassisTrans.getBasis() * w.m_wheelAxleCS;
    }
    for (btWheelInfo& w : wheels_)
        CastRay(w);
    Suspension();

    for (btWheelInfo& w : wheels_) {
        btScalar suspensionForce = w.m_wheelsSuspensionForce;
        if (suspensionForce > w.m_maxSuspensionForce) suspensionForce = w.m_maxSuspensionForce;
        btVector3 impulse = w.m_raycastInfo.m_contactNormalWS * suspensionForce * step;
        btVector3 relpos = w.m_raycastInfo.m_contactPointWS - chassis_.getCenterOfMassPosition();
        chassis_.applyImpulse(impulse, relpos);
    }

    Friction(step);

    for (btWheelInfo& w : wheels_) {
        if (w.m_raycastInfo.m_isInContact) {
            btVector3 relpos = w.m_raycastInfo.m_hardPointWS - chassis_.getCenterOfMassPosition();
            btVector3 vel = chassis_.getVelocityInLocalPoint(relpos);
            const btMatrix3x3& basis = chassisTrans.getBasis();
            btVector3 fwd(basis[0][kForward], basis[1][kForward], basis[2][kForward]);
            btScalar proj = fwd.dot(w.m_raycastInfo.m_contactNormalWS);
            fwd -= w.m_raycastInfo.m_contactNormalWS * proj;
            btScalar proj2 = fwd.dot(vel);
            w.m_deltaRotation = (proj2 * step) / (w.m_wheelsRadius);
            w.m_rotation += w.m_deltaRotation;
        } else {
            w.m_rotation += w.m_deltaRotation;
        }
        w.m_deltaRotation *= btScalar(0.99);  // the spin dies down off the ground
    }
}

}  // namespace kerb
