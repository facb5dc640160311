// Our raycast vehicle drives as Bullet's own vehicle drives, to the bit: two worlds side by
// side, one car in each, the same course of throttle, steering, brakes, handbrake, reverse
// and coasting over a ramp and a kerb, compared after every substep.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/raycast_vehicle.h"

namespace kerb::test {
namespace {

// Steps two Bullet scenes in lockstep, alike but for the vehicle action added to each, and stops
// at the first compared value that differs. CarWorld builds a scene and hands out either car's
// wheels as btWheelInfo, so one loop feeds both the same controls. DriveAt turns the substep
// number into those controls, and Same compares the results. Counters gathered on the way show
// that the course left the ground, slid, reversed and braked, without which equal results would
// say little.
constexpr int kRight = 0, kUp = 1, kForward = 2;

struct CarWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> fixed;
    btCompoundShape chassis{true, 2};
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<WheelRays> rays;
    std::unique_ptr<btRaycastVehicle> bullet;
    std::unique_ptr<RaycastVehicle> ours;

    // Takes ownership of the shape, as the body keeps only a plain pointer to it. Mass 0 makes the
    // body static.
    void Fixed(btCollisionShape* shape, const btTransform& at) {
        shapes.emplace_back(shape);
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
        info.m_startWorldTransform = at;
        fixed.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(fixed.back().get());
    }

    explicit CarWorld(bool useOurs) {
        world.getSolverInfo().m_splitImpulse = 1;
        Fixed(new btStaticPlaneShape(btVector3(0, 1, 0), 0), btTransform::getIdentity());
        // A ramp ahead to leave the ground from, and a kerb across the way back.
        Fixed(new btBoxShape(btVector3(2, 0.3f, 4)),
              btTransform(btQuaternion(btVector3(1, 0, 0), -0.25f), btVector3(0, 0, 22)));
        Fixed(new btBoxShape(btVector3(6, 0.08f, 0.3f)), btTransform(btQuaternion::getIdentity(),
                                                                    btVector3(0, 0.08f, -6)));

        shapes.emplace_back(new btBoxShape(btVector3(1, 0.5f, 2.2f)));
        chassis.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.6f, 0)),
                              shapes.back().get());
        shapes.emplace_back(new btBoxShape(btVector3(0.8f, 0.3f, 1)));
        chassis.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 1.3f, -0.3f)),
                              shapes.back().get());
        const float mass = 1200;
        btVector3 inertia;
        chassis.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &chassis, inertia);
        // With the body at 0.5 and the wheel mounts 0.4 above that, each ray starts at 0.9 but
        // reaches only 0.3 + 0.35 = 0.65 down, so the car begins airborne and drops onto its
        // springs.
        info.m_startWorldTransform.setOrigin(btVector3(0, 0.5f, 0));
        body = std::make_unique<btRigidBody>(info);
        // Bullet puts slow bodies to sleep, and a coasting car must go on being simulated.
        body->setActivationState(DISABLE_DEACTIVATION);
        body->setDamping(0.05f, 0.1f);
        world.addRigidBody(body.get());
        rays = std::make_unique<WheelRays>(world, *body);

        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = 30;
        tuning.m_suspensionCompression = 2.3f;
        tuning.m_suspensionDamping = 4.4f;
        tuning.m_maxSuspensionTravelCm = 30;
        if (useOurs) {
            ours = std::make_unique<RaycastVehicle>(*body, *rays);
            world.addAction(ours.get());
        } else {
            bullet = std::make_unique<btRaycastVehicle>(tuning, body.get(), rays.get());
            bullet->setCoordinateSystem(kRight, kUp, kForward);
            world.addAction(bullet.get());
        }
        // Wheels 0 and 1 are the front pair and odd numbers sit at positive x: wheel 0 is at
        // (-0.8, 0.4, 1.4), wheel 3 at (0.8, 0.4, -1.4).
        for (int k = 0; k < 4; ++k) {
            btVector3 at((k % 2 ? 1 : -1) * 0.8f, 0.4f, (k < 2 ? 1 : -1) * 1.4f);
            const btVector3 down(0, -1, 0), axle(-1, 0, 0);
            btWheelInfo& w = ours ? ours->AddWheel(at, down, axle, 0.3f, 0.35f, tuning, k < 2)
                                  : bullet->addWheel(at, down, axle, 0.3f, 0.35f, tuning, k < 2);
            // Written after adding, because the one tuning serves all four wheels while front and
            // rear need different grip.
            w.m_frictionSlip = k < 2 ? 1.6f : 1.2f;
            w.m_rollInfluence = 0.1f;
        }
    }
    btWheelInfo& Wheel(int k) { return ours ? ours->wheel(k) : bullet->getWheelInfo(k); }
};

// What the driver does at substep i: off the line, S-bends, the ramp, a hard brake with the
// handbrake, back over the kerb in reverse, then coasting with the engine off.
struct Drive {
    float engine, brake, handbrake, steer;
};
// Depends on the substep number, not on simulated time: the first phase swings the wheel once in
// about 967 substeps however long they are. The last phase alternates 200 rolling substeps with
// 200 braked ones.
Drive DriveAt(int i) {
    float t = float(i) / 200.0f;
    if (i < 1500) return {2500, 0, 0, 0.35f * std::sin(t * 1.3f)};
    if (i < 1900) return {0, 900, 3000, 0.4f};
    if (i < 3200) return {-1800, 0, 0, -0.2f * std::sin(t)};
    return {0, i % 400 < 200 ? 0.0f : 300.0f, 0, 0.1f};
}

// Bits rather than ==, which would take 0 for -0 and fail on identical NaNs. The fourth float of a
// btVector3 is left out.
bool Same(const btVector3& a, const btVector3& b) {
    return std::bit_cast<uint32_t>(a.x()) == std::bit_cast<uint32_t>(b.x()) &&
           std::bit_cast<uint32_t>(a.y()) == std::bit_cast<uint32_t>(b.y()) &&
           std::bit_cast<uint32_t>(a.z()) == std::bit_cast<uint32_t>(b.z());
}
bool Same(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

TEST(RaycastVehicle, DrivesAsBulletsVehicleToTheBit) {
    CarWorld bullet(false), ours(true);
    int airborne = 0, sliding = 0, reversing = 0, braked = 0;
    for (int i = 0; i < 4400; ++i) {
        Drive d = DriveAt(i);
        // The solver's substeps: from a quarter of a fixed step down to a thirty-second.
        float h = 0.02f / float(4 + (i / 300) % 29);
        for (CarWorld* w : {&bullet, &ours}) {
            for (int k = 0; k < 4; ++k) {
                btWheelInfo& wheel = w->Wheel(k);
                wheel.m_engineForce = k < 2 ? 0.0f : d.engine;
                // Bullet takes the brake as an impulse per step but the engine as a force, so only
                // the brake is scaled by h. At substep 1500 h is 0.02 / 9: a rear wheel gets 3900
                // * h, about 8.7, a front one 2.
                wheel.m_brake = (d.brake + (k < 2 ? 0.0f : d.handbrake)) * h;
                wheel.m_steering = k < 2 ? d.steer : 0.0f;
            }
            // At most one substep, of fixed length h, for an elapsed time of h: each call runs one
            // step and leaves no remainder, even when h changes.
            w->world.stepSimulation(h, 1, h);
        }
        const btRigidBody &a = *bullet.body, &b = *ours.body;
        ASSERT_TRUE(Same(a.getWorldTransform().getOrigin(), b.getWorldTransform().getOrigin()))
            << "substep " << i;
        for (int r = 0; r < 3; ++r)
            ASSERT_TRUE(Same(a.getWorldTransform().getBasis()[r],
                             b.getWorldTransform().getBasis()[r]))
                << "substep " << i;
        ASSERT_TRUE(Same(a.getLinearVelocity(), b.getLinearVelocity())) << "substep " << i;
        ASSERT_TRUE(Same(a.getAngularVelocity(), b.getAngularVelocity())) << "substep " << i;
        for (int k = 0; k < 4; ++k) {
            const btWheelInfo &wa = bullet.Wheel(k), &wb = ours.Wheel(k);
            ASSERT_EQ(wa.m_raycastInfo.m_isInContact, wb.m_raycastInfo.m_isInContact);
            ASSERT_TRUE(Same(wa.m_rotation, wb.m_rotation)) << "substep " << i << " wheel " << k;
            ASSERT_TRUE(Same(wa.m_raycastInfo.m_suspensionLength,
                             wb.m_raycastInfo.m_suspensionLength));
            if (wa.m_raycastInfo.m_isInContact) {
                ASSERT_TRUE(Same(wa.m_skidInfo, wb.m_skidInfo));
            }
            // Both counts are per wheel, so a substep can add up to four. Bullet's skid value is 1
            // at full grip and lower once the friction limit cuts the impulse.
            airborne += !wa.m_raycastInfo.m_isInContact;
            sliding += wa.m_raycastInfo.m_isInContact && wa.m_skidInfo < 1;
        }
        btVector3 fwd = a.getWorldTransform().getBasis().getColumn(kForward);
        reversing += fwd.dot(a.getLinearVelocity()) < -1;
        // Bullet ignores a wheel's brake while its engine force is not zero, hence the second
        // condition. The script gives 400 such substeps in the hard stop and 600 in the last
        // phase.
        braked += d.brake > 0 && d.engine == 0;
    }
    // The course went everywhere the vehicle's code branches.
    EXPECT_GT(airborne, 50);
    EXPECT_GT(sliding, 50);
    EXPECT_GT(reversing, 200);
    EXPECT_GT(braked, 200);
}

}  // namespace
}  // namespace kerb::test
