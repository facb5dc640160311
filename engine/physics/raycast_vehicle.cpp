// Ported from Bullet's btRaycastVehicle.cpp (Bullet 3.24, Copyright (c) 2005 Erwin Coumans,
// zlib licence): every expression that reaches a result is Bullet's own, in its order, so that
// the car drives to the bit as Bullet's vehicle drives it (tests/engine/wheel_rays_test).
#include "engine/physics/raycast_vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace kerb {

namespace {

constexpr int kUp = 1, kForward = 2;

// Four wheels side by side, a lane each. A lane takes the same IEEE operations in the same
// order as Bullet's scalar code does for its wheel (the build fuses no multiply-add), so it
// gives the same bits, four wheels for the price of one.
using Lanes = float __attribute__((vector_size(16)));
constexpr int kLanes = 4;
struct Vec3s {
    Lanes x, y, z;
};

// A vector's four floats as one (the fourth, unused, along with them).
Lanes Whole(const btVector3& v) {
    Lanes l;
    std::memcpy(&l, v.m_floats, sizeof l);
    return l;
}
void SetWhole(btVector3& v, Lanes l) {
    std::memcpy(v.m_floats, &l, sizeof l);
}

Lanes Sqrt(Lanes v) {
#if defined(__SSE__)
    return _mm_sqrt_ps(v);
#else
    for (int l = 0; l < kLanes; ++l)
        v[l] = std::sqrt(v[l]);
    return v;
#endif
}
Lanes Dot(const Vec3s& a, const Vec3s& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3s Cross(const Vec3s& a, const Vec3s& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// btVector3::normalize: times one over the length.
Vec3s Normalized(const Vec3s& a) {
    Lanes k = 1.f / Sqrt(Dot(a, a));
    return {a.x * k, a.y * k, a.z * k};
}

// btMatrix3x3(btQuaternion(axis, angle)), the sine and cosine taken lane by lane by the same
// library calls.
struct Mat3s {
    Lanes m[3][3];
};
Mat3s Rotation(const Vec3s& axis, Lanes angle) {
    Lanes sin{}, cos{};
    for (int l = 0; l < kLanes; ++l) {
        btScalar half = angle[l] * btScalar(0.5);
        sin[l] = btSin(half);
        cos[l] = btCos(half);
    }
    Lanes k = sin / Sqrt(Dot(axis, axis));
    Lanes x = axis.x * k, y = axis.y * k, z = axis.z * k, w = cos;
    Lanes s = 2.f / (x * x + y * y + z * z + w * w);
    Lanes xs = x * s, ys = y * s, zs = z * s;
    Lanes wx = w * xs, wy = w * ys, wz = w * zs;
    Lanes xx = x * xs, xy = x * ys, xz = x * zs;
    Lanes yy = y * ys, yz = y * zs, zz = z * zs;
    return {{{1.f - (yy + zz), xy - wz, xz + wy},
             {xy + wz, 1.f - (xx + zz), yz - wx},
             {xz - wy, yz + wx, 1.f - (xx + yy)}}};
}

// The wheels' axles as Bullet reads them off the wheels' drawn transforms: steering and spin
// turn each wheel's basis. Only the right column of that transform is read, and it takes only
// the basis' right column (-right), so the rest is never built; each entry is worked out as
// Bullet's matrix product works it out.
Vec3s Axles(const Vec3s& up, const Vec3s& right, Lanes steering, Lanes rotation) {
    Mat3s steer = Rotation(up, steering), spin = Rotation(right, -rotation);
    const Vec3s left{-right.x, -right.y, -right.z};
    Lanes axle[3];
    for (int r = 0; r < 3; ++r) {
        const Lanes(&row)[3] = steer.m[r];
        Lanes turn[3];  // row r of steer * spin
        for (int c = 0; c < 3; ++c)
            turn[c] = spin.m[0][c] * row[0] + spin.m[1][c] * row[1] + spin.m[2][c] * row[2];
        axle[r] = -(left.x * turn[0] + left.y * turn[1] + left.z * turn[2]);
    }
    return {axle[0], axle[1], axle[2]};
}

// The wheels stand on Bullet's fixed body: no mass, no velocity, at the origin. Its terms in
// Bullet's sums are zeros, which change no sum of the chassis' own terms, so they are left out.

// A field of each lane's wheel.
Lanes Gather(const btWheelInfo* const (&w)[kLanes], btScalar btWheelInfo::*field) {
    return Lanes{w[0]->*field, w[1]->*field, w[2]->*field, w[3]->*field};
}
Vec3s Gather(const btWheelInfo* const (&w)[kLanes], btVector3 btWheelInfo::RaycastInfo::*field) {
    auto lanes = [&](int k) {
        return Lanes{(w[0]->m_raycastInfo.*field)[k], (w[1]->m_raycastInfo.*field)[k],
                     (w[2]->m_raycastInfo.*field)[k], (w[3]->m_raycastInfo.*field)[k]};
    };
    return {lanes(0), lanes(1), lanes(2)};
}

// A vector in every lane. (Not 0 + v, which would turn -0 into +0.)
Vec3s Broadcast(const btVector3& v) {
    auto lanes = [](btScalar x) { return Lanes{x, x, x, x}; };
    return Vec3s{lanes(v[0]), lanes(v[1]), lanes(v[2])};
}
Vec3s operator+(const Vec3s& a, const Vec3s& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3s operator-(const Vec3s& a, const Vec3s& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Bullet's rolling friction of each wheel at relPos from the chassis' centre, where the
// chassis moves at vel: the impulse that stops it rolling, shared among the wheels on the
// ground and held within maxImpulse.
Lanes RollingFrictions(const btRigidBody& body, const Vec3s& relPos, const Vec3s& vel,
                       const Vec3s& direction, Lanes maxImpulse, int wheelsOnGround) {
    // btRigidBody::computeImpulseDenominator; c0 times the inverse inertia as btMatrix3x3's
    // tdotx/y/z take it.
    const btMatrix3x3& inertia = body.getInvInertiaTensorWorld();
    const Vec3s c0 = Cross(relPos, direction);
    Lanes turned[3];
    for (int k = 0; k < 3; ++k)
        turned[k] = inertia[0][k] * c0.x + inertia[1][k] * c0.y + inertia[2][k] * c0.z;
    Lanes denom0 =
        body.getInvMass() + Dot(direction, Cross({turned[0], turned[1], turned[2]}, relPos));
    btScalar relaxation = 1.f;
    Lanes jacDiagABInv = relaxation / denom0;
    Lanes vrel = Dot(direction, vel);
    Lanes j1 = -vrel * jacDiagABInv / btScalar(wheelsOnGround);
    j1 = maxImpulse < j1 ? maxImpulse : j1;  // btSetMin
    const Lanes low = -maxImpulse;
    return j1 < low ? low : j1;  // btSetMax
}

// Bullet's resolveSingleBilateral against the ground: the impulse along `normal` that takes a
// fifth of the contact point's speed that way.
Lanes SideImpulses(const btRigidBody& body, const Vec3s& relPos, const Vec3s& vel,
                   const Vec3s& normal) {
    const btMatrix3x3& basis = body.getCenterOfMassTransform().getBasis();
    const btVector3& invInertia = body.getInvInertiaDiagLocal();
    const Vec3s j = Cross(relPos, normal);
    Lanes aJ[3];  // the basis' transpose times j
    for (int k = 0; k < 3; ++k)
        aJ[k] = basis[0][k] * j.x + basis[1][k] * j.y + basis[2][k] * j.z;
    const Vec3s minvJt{invInertia[0] * aJ[0], invInertia[1] * aJ[1], invInertia[2] * aJ[2]};
    Lanes jacDiagAB = body.getInvMass() + Dot(minvJt, {aJ[0], aJ[1], aJ[2]});
    Lanes jacDiagABInv = btScalar(1.) / jacDiagAB;
    Lanes relVel = Dot(normal, vel);
    btScalar contactDamping = btScalar(0.2);
    Lanes impulse = -contactDamping * relVel * jacDiagABInv;
    return Dot(normal, normal) > btScalar(1.1) ? Lanes{} : impulse;
}

}  // namespace

RaycastVehicle::RaycastVehicle(btRigidBody& chassis, WheelRays& rays)
    : chassis_(chassis), rays_(rays), ground_(getFixedBody()) {}

btWheelInfo& RaycastVehicle::AddWheel(const btVector3& connection, const btVector3& direction,
                                      const btVector3& axle, btScalar suspensionRest,
                                      btScalar radius,
                                      const btRaycastVehicle::btVehicleTuning& tuning, bool front) {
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
    rolling_.resize(n);
    return wheels_.back();
}

void RaycastVehicle::CastRay(btWheelInfo& w) {
    btWheelInfo::RaycastInfo& ray = w.m_raycastInfo;
    btScalar raylen = w.m_suspensionRestLength1 + w.m_wheelsRadius;
    const btVector3& source = ray.m_hardPointWS;
    // The ray's end, source + direction * raylen, written whole: the rays read it whole, and a
    // whole read of a float-at-a-time write waits for the write to land.
    Lanes rayvector = Whole(ray.m_wheelDirectionWS) * raylen;
    SetWhole(ray.m_contactPointWS, Whole(source) + rayvector);
    const btVector3& target = ray.m_contactPointWS;

    btVehicleRaycaster::btVehicleRaycasterResult hit;
    void* object = rays_.WheelRays::castRay(source, target, hit);
    ray.m_groundObject = nullptr;
    if (!object) {
        ray.m_suspensionLength = w.m_suspensionRestLength1;
        w.m_suspensionRelativeVelocity = btScalar(0.0);
        ray.m_contactNormalWS = -ray.m_wheelDirectionWS;
        w.m_clippedInvContactDotSuspension = btScalar(1.0);
        return;
    }
    btScalar param = hit.m_distFraction;
    // A float at a time: the rays have just written them so, and a wider read waits for
    // those writes to land.
    const btVector3& normal = hit.m_hitNormalInWorld;
    ray.m_contactNormalWS.setValue(normal.x(), normal.y(), normal.z());
    ray.m_isInContact = true;
    ray.m_groundObject = &ground_;

    btScalar hitDistance = param * raylen;
    ray.m_suspensionLength = hitDistance - w.m_wheelsRadius;
    btScalar minSuspensionLength =
        w.m_suspensionRestLength1 - w.m_maxSuspensionTravelCm * btScalar(0.01);
    btScalar maxSuspensionLength =
        w.m_suspensionRestLength1 + w.m_maxSuspensionTravelCm * btScalar(0.01);
    if (ray.m_suspensionLength < minSuspensionLength) ray.m_suspensionLength = minSuspensionLength;
    if (ray.m_suspensionLength > maxSuspensionLength) ray.m_suspensionLength = maxSuspensionLength;
    const btVector3& point = hit.m_hitPointInWorld;
    ray.m_contactPointWS.setValue(point.x(), point.y(), point.z());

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
        btScalar lengthDiff = (w.m_suspensionRestLength1 - w.m_raycastInfo.m_suspensionLength);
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
    for (int first = 0; first < n; first += kLanes) {
        // Spare lanes repeat the last wheel and are not read.
        const btWheelInfo* w[kLanes];
        for (int l = 0; l < kLanes; ++l)
            w[l] = &wheels_[size_t(std::min(first + l, n - 1))];
        using Ray = btWheelInfo::RaycastInfo;
        Vec3s down = Gather(w, &Ray::m_wheelDirectionWS), right = Gather(w, &Ray::m_wheelAxleWS);
        Vec3s normal = Gather(w, &Ray::m_contactNormalWS);
        Vec3s contact = Gather(w, &Ray::m_contactPointWS);
        Lanes steering = Gather(w, &btWheelInfo::m_steering);
        Lanes rotation = Gather(w, &btWheelInfo::m_rotation);
        const Vec3s up{-down.x, -down.y, -down.z};
        // The axle flat on the ground, and forward across it.
        Vec3s axle = Axles(up, right, steering, rotation);
        Lanes proj = Dot(axle, normal);
        axle = Normalized(
            {axle.x - normal.x * proj, axle.y - normal.y * proj, axle.z - normal.z * proj});
        Vec3s forward = Normalized(Cross(normal, axle));
        // The chassis' speed at each contact point, in both frictions.
        const Vec3s relPos = contact - Broadcast(chassis_.getCenterOfMassPosition());
        const Vec3s vel = Broadcast(chassis_.getLinearVelocity()) +
                          Cross(Broadcast(chassis_.getAngularVelocity()), relPos);
        // Bullet scales this by its side stiffness, which is 1.
        Lanes side = SideImpulses(chassis_, relPos, vel, axle);
        Lanes brake = Gather(w, &btWheelInfo::m_brake);
        Lanes defaultRollingFrictionImpulse{};
        Lanes maxImpulse = brake != 0.f ? brake : defaultRollingFrictionImpulse;
        Lanes rolling =
            RollingFrictions(chassis_, relPos, vel, forward, maxImpulse, wheelsOnGround);
        for (int l = 0; l < kLanes && first + l < n; ++l) {
            const size_t i = size_t(first + l);
            const btWheelInfo& wheel = wheels_[i];
            if (!wheel.m_raycastInfo.m_groundObject) continue;
            axle_[i] = btVector3(axle.x[l], axle.y[l], axle.z[l]);
            forward_[i] = btVector3(forward.x[l], forward.y[l], forward.z[l]);
            sideImpulse_[i] = side[l];
            rolling_[i] = rolling[l];
        }
    }

    btScalar sideFactor = btScalar(1.);
    btScalar fwdFactor = 0.5;
    bool sliding = false;
    for (int i = 0; i < n; ++i) {
        btWheelInfo& w = wheels_[size_t(i)];
        forwardImpulse_[size_t(i)] = btScalar(0.);
        w.m_skidInfo = btScalar(1.);
        if (!w.m_raycastInfo.m_groundObject) continue;
        btScalar rollingFriction =
            w.m_engineForce != 0.f ? w.m_engineForce * timeStep : rolling_[size_t(i)];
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
