// The lone-body world steps as Bullet's own world does, to the bit, after every substep: the
// car dropped and tilted onto the ground, landing, resting, driving, braking, with a fixed box
// beside it, another body far off, a kinematic box, a body falling on it, a sweep of its
// motion, alone again, and dropped on its side.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics/raycast_vehicle.h"
#include "engine/physics/solo_body_world.h"
#include "engine/physics/wheel_rays.h"
#include "tests/support/bullet_bits.h"

namespace kerb::test {
namespace {

// A world as the contact solver builds one, on Bullet's own world class or on ours.
template <class World>
struct CarWorld {
    // The world takes pointers to the dispatcher, broadphase, solver and configuration. Members
    // are built in declaration order, so these four must stay above it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
    btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0};
    std::unique_ptr<btRigidBody> ground;
    btBoxShape bodyBox{btVector3(1, 0.5f, 2.2f)};
    btBoxShape cabin{btVector3(1, 0.3f, 1)};  // as wide as the body: both lie on a side
    btSphereShape bumper{0.3f};
    // The arguments turn on the compound's own bounding tree and reserve room for the three child
    // shapes added in the constructor.
    btCompoundShape carShape{true, 3};
    std::unique_ptr<btRigidBody> car;
    std::unique_ptr<WheelRays> rays;
    std::unique_ptr<RaycastVehicle> vehicle;
    btBoxShape crateShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::unique_ptr<btRigidBody> box, kinematic, crate, other;
    btCompoundShape otherShape{true, 1};

    CarWorld() {
        // With this off, Bullet refreshes the bounds of active bodies only, so a body moved by
        // hand needs updateSingleAabb, as in Before.
        world.setForceUpdateAllAabbs(false);
        // With the threshold at 0, overlap is corrected through separate push velocities and does
        // not add to the body's real velocity.
        world.getSolverInfo().m_splitImpulse = 1;
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
        // Mass 0 makes the body static. Its transform then lifts the plane, so the ground's
        // surface lies at y = 0.1.
        btRigidBody::btRigidBodyConstructionInfo g(0, nullptr, &groundShape);
        g.m_friction = 0.8f;
        ground = std::make_unique<btRigidBody>(g);
        ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.1f, 0)));
        world.addRigidBody(ground.get());

        carShape.addChildShape(At({0, 0.5f, 0}), &bodyBox);
        carShape.addChildShape(At({0, 1.2f, -0.3f}, btQuaternion(btVector3(1, 0, 0), 0.15f)),
                               &cabin);
        carShape.addChildShape(At({0, 0.3f, 2.3f}), &bumper);
        const float mass = 1200;
        btVector3 inertia;
        // The inertia is worked out from the children added so far, so all three shapes must
        // already be in the compound.
        carShape.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &carShape, inertia);
        // Dropped from a metre and a half, nose down and rolled.
        info.m_startWorldTransform =
            At({0, 1.6f, 0}, btQuaternion(btVector3(0.4f, 0, 1).normalized(), 0.35f));
        info.m_friction = 0.5f;
        car = std::make_unique<btRigidBody>(info);
        // This must be set before addRigidBody, which otherwise replaces the body's gravity with
        // the world's.
        car->setFlags(car->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        // The car must keep being simulated while it rests, or the resting substeps would compare
        // two sleeping bodies.
        car->setActivationState(DISABLE_DEACTIVATION);
        car->setGravity(btVector3(0, -9.81f, 0));
        car->setDamping(0.05f, 0.1f);
        // Motion longer than this in one substep is swept with the sphere radius below. Before
        // sets the threshold again at every substep.
        car->setCcdMotionThreshold(0.075f);
        car->setCcdSweptSphereRadius(0.24f);
        world.addRigidBody(car.get());

        // The order is fixed by what each part refers to: the rays need the world and the car, the
        // vehicle needs the car and the rays.
        rays = std::make_unique<WheelRays>(world, *car);
        vehicle = std::make_unique<RaycastVehicle>(*car, *rays);
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = 30;
        tuning.m_suspensionCompression = 2.3f;
        tuning.m_suspensionDamping = 4.4f;
        tuning.m_maxSuspensionTravelCm = 30;
        for (int k = 0; k < 4; ++k) {
            // Odd k sits at x = +0.8 and even k at -0.8; k below 2 is the front pair. For example
            // k = 3 gives (0.8, 0.4, -1.4).
            btVector3 at((k % 2 ? 1 : -1) * 0.8f, 0.4f, (k < 2 ? 1 : -1) * 1.4f);
            btWheelInfo& w = vehicle->AddWheel(at, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f,
                                               0.35f, tuning, k < 2);
            w.m_frictionSlip = 1.6f;
            w.m_rollInfluence = 0.1f;
        }
        // As an action of the world, the vehicle is updated from inside stepSimulation, so the
        // test does not update it itself.
        world.addAction(vehicle.get());
    }
    static btTransform At(btVector3 p, btQuaternion q = btQuaternion::getIdentity()) {
        return btTransform(q, p);
    }
    // Makes a crate-shaped body and adds it to the world. Mass 0 leaves the inertia at zero and
    // gives a static body. The world keeps a plain pointer while the caller owns the body, so Drop
    // is the way to end it early.
    std::unique_ptr<btRigidBody> Body(float mass, const btTransform& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) crateShape.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &crateShape, inertia);
        info.m_startWorldTransform = at;
        auto b = std::make_unique<btRigidBody>(info);
        world.addRigidBody(b.get());
        return b;
    }
    void Drop(std::unique_ptr<btRigidBody>& b) {
        if (!b) return;
        // The world must forget the body before it is destroyed, since it holds a plain pointer to
        // it.
        world.removeRigidBody(b.get());
        b.reset();
    }
    // What happens at substep i; returns the substep's length.
    float Before(int i) {
        // A reference to this world's own car. Bodies are placed relative to it, so the two worlds
        // get equal scenes only as long as their cars agree.
        const btTransform& at = car->getWorldTransform();
        if (i == 1000) {
            // Another body on its own, built as the contact solver builds bodies.
            otherShape.addChildShape(At({0, 0.5f, 0}), &crateShape);
            btVector3 inertia;
            otherShape.calculateLocalInertia(50, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(50, nullptr, &otherShape, inertia);
            info.m_startWorldTransform = At(at.getOrigin() + btVector3(0, 0.3f, -25));
            other = std::make_unique<btRigidBody>(info);
            other->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(other.get());
        }
        if (i == 2000) Drop(other);
        if (i == 2600) box = Body(0, At(at.getOrigin() + btVector3(1.6f, 0.3f, 0)));
        if (i == 2900) Drop(box);
        if (i == 3100) {
            kinematic = Body(0, At(at.getOrigin() + btVector3(-3, 0.4f, 0)));
            // The box was added as a static body of mass 0; the flag is added to those it already
            // has.
            kinematic->setCollisionFlags(kinematic->getCollisionFlags() |
                                         btCollisionObject::CF_KINEMATIC_OBJECT);
            kinematic->setActivationState(DISABLE_DEACTIVATION);
        }
        if (i == 3300) Drop(kinematic);
        if (i == 3400) crate = Body(20, At(at.getOrigin() + btVector3(0, 4, 0)));
        if (i == 3700) Drop(crate);
        if (i == 4000) {
            // Picked up and dropped on its side: two parts land on the ground together.
            btTransform side =
                At(at.getOrigin() + btVector3(0, 1.2f, 0), btQuaternion(btVector3(0, 0, 1), 1.7f));
            // The interpolation transform moves along with the real one, and both velocities are
            // cleared, so nothing of the old motion carries over. 1.7 radians is about 97 degrees,
            // a little past lying flat.
            car->setWorldTransform(side);
            car->setInterpolationWorldTransform(side);
            car->setLinearVelocity(btVector3(0, 0, 0));
            car->setAngularVelocity(btVector3(0, 0, 0));
            world.updateSingleAabb(car.get());
        }
        // A tight sweep threshold: the car's own motion is swept and clamped.
        car->setCcdMotionThreshold(i >= 3800 && i < 4000 ? 0.0005f : 0.075f);
        // The first 900 substeps apply no drive, so the car can land and settle. Then it is driven
        // forward until 2200, braked until 2500, and driven in reverse to the end.
        float engine = i < 900 ? 0 : i < 2200 ? 2500 : i < 2500 ? 0 : -1800;
        float brake = i >= 2200 && i < 2500 ? 900 : 0;
        float steer = i < 900 ? 0 : 0.35f * std::sin(float(i) * 0.01f);
        // The integer division changes the step length every 250 substeps: 0.02 / 4 = 0.005 at
        // first, 0.004 from substep 250, and 0.02 / 22, about 0.0009, at the end.
        float h = 0.02f / float(4 + (i / 250) % 29);
        for (int k = 0; k < 4; ++k) {
            btWheelInfo& w = vehicle->wheel(k);
            w.m_engineForce = k < 2 ? 0 : engine;
            // Bullet takes the brake as an impulse for one step, so the force is scaled by the
            // step length: at substep 2200 h is 0.02 / 12, and 900 becomes 1.5.
            w.m_brake = brake * h;
            w.m_steering = k < 2 ? steer : 0;
        }
        return h;
    }
};

TEST(SoloBodyWorld, StepsAsBulletsWorldToTheBit) {
    CarWorld<btDiscreteDynamicsWorld> bullet;
    CarWorld<SoloBodyWorld> ours;
    // These tallies prove that each situation really came up. Without them, equal bits could mean
    // only that nothing happened.
    int landed = -1, resting = 0, driving = 0, touching = 0, swept = 0, twoParts = 0;
    for (int i = 0; i < 4600; ++i) {
        float h = bullet.Before(i);
        ASSERT_EQ(h, ours.Before(i));
        // A fixed step equal to the elapsed time, with at most one substep, makes each call run
        // exactly one substep of length h.
        bullet.world.stepSimulation(h, 1, h);
        ours.world.stepSimulation(h, 1, h);

        // The assertions stop at the first substep that differs, because each later state is
        // computed from this one and would differ too.
        const btRigidBody &a = *bullet.car, &b = *ours.car;
        ASSERT_TRUE(Bits(a.getWorldTransform(), b.getWorldTransform())) << "substep " << i;
        ASSERT_TRUE(Bits(a.getInterpolationWorldTransform(), b.getInterpolationWorldTransform()))
            << "substep " << i;
        ASSERT_TRUE(Bits(a.getLinearVelocity(), b.getLinearVelocity())) << "substep " << i;
        ASSERT_TRUE(Bits(a.getAngularVelocity(), b.getAngularVelocity())) << "substep " << i;
        ASSERT_TRUE(Bits(a.getHitFraction(), b.getHitFraction())) << "substep " << i;
        // The pairs hold pointers to the owners, which are empty outside a body's part of the
        // script. Both worlds follow the same script, so checking one side is enough.
        for (auto [x, y] : {std::pair{&bullet.crate, &ours.crate}, {&bullet.other, &ours.other}})
            if (*x) {
                ASSERT_TRUE(Bits((*x)->getWorldTransform(), (*y)->getWorldTransform()));
            }
        // The contacts Bullet keeps for the next substep, point by point.
        ASSERT_EQ(bullet.dispatcher.getNumManifolds(), ours.dispatcher.getNumManifolds());
        int partsTouching = 0;
        // Manifolds are matched by index, so both worlds must also keep them in the same order.
        for (int m = 0; m < bullet.dispatcher.getNumManifolds(); ++m) {
            const btPersistentManifold& ma = *bullet.dispatcher.getManifoldByIndexInternal(m);
            const btPersistentManifold& mb = *ours.dispatcher.getManifoldByIndexInternal(m);
            ASSERT_EQ(ma.getNumContacts(), mb.getNumContacts()) << "substep " << i;
            partsTouching += ma.getNumContacts() > 0;
            for (int p = 0; p < ma.getNumContacts(); ++p) {
                const btManifoldPoint &pa = ma.getContactPoint(p), &pb = mb.getContactPoint(p);
                ASSERT_TRUE(Bits(pa.m_localPointA, pb.m_localPointA)) << "substep " << i;
                ASSERT_TRUE(Bits(pa.m_positionWorldOnB, pb.m_positionWorldOnB));
                ASSERT_TRUE(Bits(pa.m_normalWorldOnB, pb.m_normalWorldOnB));
                ASSERT_TRUE(Bits(pa.m_distance1, pb.m_distance1));
                ASSERT_TRUE(Bits(pa.m_appliedImpulse, pb.m_appliedImpulse));
                ASSERT_TRUE(Bits(pa.m_appliedImpulseLateral1, pb.m_appliedImpulseLateral1));
                ASSERT_TRUE(Bits(pa.m_lateralFrictionDir1, pb.m_lateralFrictionDir1));
                ASSERT_EQ(pa.m_lifeTime, pb.m_lifeTime);
                ASSERT_EQ(pa.m_index1, pb.m_index1);
                // A negative distance means the shapes overlap at this point.
                touching += pa.getDistance() < 0;
            }
        }
        // Counts substeps in which more than one manifold has contact points, whichever bodies
        // they belong to.
        twoParts += partsTouching > 1;
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(
                Bits(bullet.vehicle->wheel(k).m_rotation, ours.vehicle->wheel(k).m_rotation));
        int onGround = 0;
        for (int k = 0; k < 4; ++k)
            onGround += a.getWorldTransform().getOrigin().y() < 3 &&
                        bullet.vehicle->wheel(k).m_raycastInfo.m_isInContact;
        // Keeps the first substep with a wheel in contact; -1 means none has touched yet.
        if (landed < 0 && onGround > 0) landed = i;
        resting += i < 900 && onGround == 4 && a.getLinearVelocity().length() < 0.05f;
        driving += a.getLinearVelocity().length() > 3;
        // The limit is twice the sweep threshold of 0.0005 set for these substeps, so a counted
        // substep is clearly one that sweeps. At substep 3800 h is 0.02 / 19, so the car must move
        // faster than about 0.95.
        swept += i >= 3800 && i < 4000 && a.getLinearVelocity().length() * h > 0.001f;
    }
    // It fell before it landed, came to rest, drove, and the body itself touched the ground.
    EXPECT_GT(landed, 20);
    EXPECT_GT(resting, 100);
    EXPECT_GT(driving, 1000);
    EXPECT_GT(touching, 20);
    EXPECT_GT(swept, 100);
    EXPECT_GT(twoParts, 100);
    // Most substeps went the lean way; the crate, the kinematic box and the sweeps did not.
    EXPECT_GT(ours.world.soloSubsteps(), 3500);
    // The kinematic box is present for 200 substeps and the crate for 300, which already makes
    // 500; swept substeps come on top.
    EXPECT_GE(ours.world.bulletSubsteps(), 500);
}

}  // namespace
}  // namespace kerb::test
