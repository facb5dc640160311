// The wheel rays answer as Bullet's own vehicle raycaster does, to the bit, whatever the ray
// meets: a part of the car seen from outside, fixed boxes, spheres, other bodies; the ground
// to within an ulp of the fraction, from above and from below. And our vehicle on them drives
// as Bullet's own vehicle drives, to the bit.
#include <gtest/gtest.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/physics/raycast_vehicle.h"
#include "engine/physics/wheel_rays.h"
#include "tests/support/bullet_bits.h"

namespace kerb::test {
namespace {

struct Scene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btCompoundShape carShape;
    btRigidBody* car = nullptr;

    btRigidBody* Add(btCollisionShape* shape, const btTransform& at, float mass = 0) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = at;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    template <class S, class... A>
    S* Shape(A&&... a) {
        shapes.push_back(std::make_unique<S>(std::forward<A>(a)...));
        return static_cast<S*>(shapes.back().get());
    }
    static btTransform At(btVector3 p, btQuaternion q = btQuaternion::getIdentity()) {
        return btTransform(q, p);
    }

    Scene() {
        Add(Shape<btStaticPlaneShape>(btVector3(0, 1, 0), 0), At({0, 0.25f, 0}));
        // A car as the solver builds one: a body, a cabin and a round bumper.
        carShape.addChildShape(At({0, 0.75f, 0}), Shape<btBoxShape>(btVector3(1, 0.75f, 2.25f)));
        carShape.addChildShape(At({0, 1.8f, -0.3f}, btQuaternion(btVector3(1, 0, 0), 0.2f)),
                               Shape<btBoxShape>(btVector3(0.8f, 0.3f, 1)));
        carShape.addChildShape(At({0, 0.5f, 2.4f}), Shape<btSphereShape>(0.4f));
        car = Add(&carShape, At({0, 0.3f, 0}), 1200);
        // What stands around it: a ramp, a thin wall, a kerb, a ball, a kinematic box, a crate.
        Add(Shape<btBoxShape>(btVector3(1.5f, 0.2f, 3)),
            At({3, 0.4f, 1}, btQuaternion(btVector3(1, 0, 0), 0.3f)));
        Add(Shape<btBoxShape>(btVector3(3, 1, 0.02f)), At({0, 1, 4}));
        Add(Shape<btBoxShape>(btVector3(0.15f, 0.1f, 4)), At({-1.6f, 0.35f, 0}));
        Add(Shape<btSphereShape>(0.6f), At({-3, 0.8f, -2}));
        btRigidBody* moving = Add(Shape<btBoxShape>(btVector3(1, 0.7f, 2)), At({3, 1, -4}));
        moving->setCollisionFlags(moving->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
        Add(Shape<btBoxShape>(btVector3(0.4f, 0.4f, 0.4f)), At({-2, 0.65f, 2.5f}), 20);
    }
    void PlaceCar(const btTransform& at) {
        car->setWorldTransform(at);
        world.updateAabbs();
    }
};

bool Same(const btVector3& a, const btVector3& b) {
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

TEST(WheelRays, AnswerAsBulletsVehicleRaycasterDoes) {
    Scene s;
    WheelRays ours(s.world, *s.car);
    btDefaultVehicleRaycaster bullet(&s.world);
    std::mt19937 rng(7);
    auto in = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };

    enum { kMissed, kGround, kOwnCar, kOther, kKinds };
    int seen[kKinds] = {};
    auto check = [&](const btVector3& from, const btVector3& to) {
        btVehicleRaycaster::btVehicleRaycasterResult a, b;
        void* hitA = ours.castRay(from, to, a);
        void* hitB = bullet.castRay(from, to, b);
        ASSERT_EQ(hitA, hitB) << "ray " << from.x() << "," << from.y() << "," << from.z() << " to "
                              << to.x() << "," << to.y() << "," << to.z();
        if (!hitA) return ++seen[kMissed], void();
        int kind = hitA == s.bodies[0].get() ? kGround : hitA == s.car ? kOwnCar : kOther;
        ++seen[kind];
        EXPECT_TRUE(Same(a.m_hitNormalInWorld, b.m_hitNormalInWorld));
        if (kind == kGround) {
            // Exact where Bullet's triangles are an ulp off.
            EXPECT_NEAR(a.m_distFraction, b.m_distFraction, 2e-7f);
            EXPECT_NEAR(a.m_hitPointInWorld.distance(b.m_hitPointInWorld), 0, 4e-6f);
        } else {
            EXPECT_EQ(a.m_distFraction, b.m_distFraction);
            EXPECT_TRUE(Same(a.m_hitPointInWorld, b.m_hitPointInWorld));
        }
    };

    // The car level, tilted on a ramp, on its side and upside down, over the kerb and crate.
    const btTransform poses[] = {
        Scene::At({0, 0.3f, 0}),
        Scene::At({0.5f, 0.6f, 0.2f}, btQuaternion(btVector3(0.3f, 0.2f, 1).normalized(), 0.4f)),
        Scene::At({0, 1.2f, 0}, btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI)),
        Scene::At({-1, 1.8f, 1}, btQuaternion(btVector3(1, 0, 0), SIMD_PI)),
    };
    for (const btTransform& pose : poses) {
        s.PlaceCar(pose);
        // Wheel rays: from inside the body along its own down, as long as a wheel's reach.
        for (int k = 0; k < 400; ++k) {
            btVector3 local(in(-0.95f, 0.95f), in(0.05f, 1.4f), in(-2.2f, 2.2f));
            btVector3 from = pose * local;
            check(from, from + pose.getBasis() * btVector3(0, -in(0.3f, 1.5f), 0));
        }
        // Any ray about the scene from above the ground: from outside the car onto it, past
        // it, into what stands near.
        for (int k = 0; k < 3000; ++k) {
            btVector3 from(in(-5, 5), in(0.26f, 4), in(-6, 6));
            check(from, from + btVector3(in(-3, 3), in(-3, 1), in(-3, 3)));
        }
    }
    // From under the ground, where nothing stands on it (a box standing flush on the ground
    // meets the ray at the same point, and either may be the nearer by an ulp).
    for (int k = 0; k < 300; ++k) {
        btVector3 from(in(-5, -4), in(-0.5f, 0.24f), in(4.5f, 6));
        check(from, from + btVector3(in(-0.5f, 0.5f), in(0.1f, 1.5f), in(-0.5f, 0.5f)));
    }
    for (int kind = 0; kind < kKinds; ++kind)
        EXPECT_GT(seen[kind], 20) << "no case of kind " << kind;
}

// The scene's car on its wheels (two rows of two, or more rows), driven by Bullet's vehicle
// or by ours, both on our rays.
struct DrivenScene : Scene {
    std::unique_ptr<WheelRays> rays;
    std::unique_ptr<btRaycastVehicle> bullet;
    std::unique_ptr<RaycastVehicle> ours;
    int wheels;

    DrivenScene(bool useOurs, int wheelCount) : wheels(wheelCount) {
        world.getSolverInfo().m_splitImpulse = 1;
        // Dropped from above the ground behind the ramp's foot.
        PlaceCar(At({4.1f, 1.2f, 6}));
        car->setActivationState(DISABLE_DEACTIVATION);
        car->setDamping(0.05f, 0.1f);
        rays = std::make_unique<WheelRays>(world, *car);
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = 30;
        tuning.m_suspensionCompression = 2.3f;
        tuning.m_suspensionDamping = 4.4f;
        tuning.m_maxSuspensionTravelCm = 30;
        if (useOurs) {
            ours = std::make_unique<RaycastVehicle>(*car, *rays);
            world.addAction(ours.get());
        } else {
            bullet = std::make_unique<btRaycastVehicle>(tuning, car, rays.get());
            bullet->setCoordinateSystem(0, 1, 2);
            world.addAction(bullet.get());
        }
        const int rows = (wheels + 1) / 2;
        for (int k = 0; k < wheels; ++k) {
            float z = 1.4f - 2.8f * float(k / 2) / float(std::max(rows - 1, 1));
            btVector3 at((k % 2 ? 1 : -1) * 0.8f, 0.4f, z);
            const btVector3 down(0, -1, 0), axle(-1, 0, 0);
            btWheelInfo& w = ours ? ours->AddWheel(at, down, axle, 0.3f, 0.35f, tuning, k < 2)
                                  : bullet->addWheel(at, down, axle, 0.3f, 0.35f, tuning, k < 2);
            w.m_frictionSlip = k < 2 ? 1.6f : 1.2f;
            w.m_rollInfluence = 0.1f;
        }
    }
    btWheelInfo& Wheel(int k) { return ours ? ours->wheel(k) : bullet->getWheelInfo(k); }
};

// What the driver does at substep i: backwards up the ramp until the car hangs on its top,
// weaving, a hard brake with the handbrake, forwards off the ramp, then coasting with the
// engine off and on the brake.
struct Drive {
    float engine, brake, handbrake, steer;
};
Drive DriveAt(int i) {
    float t = float(i) / 200.0f;
    if (i < 1500) return {-6000, 0, 0, i < 700 ? 0.0f : 0.35f * std::sin(t * 1.3f)};
    if (i < 1900) return {0, 900, 3000, 0.4f};
    if (i < 3200) return {2500, 0, 0, -0.3f * std::sin(t)};
    return {0, i % 400 < 200 ? 0.0f : 300.0f, 0, 0.1f};
}

// Both vehicles driven side by side for `substeps`, the two front wheels steered and the rest
// driven; stops at the first bit that differs.
struct Course {
    int airborne = 0, sliding = 0, reversing = 0, braked = 0;
};
void DriveSideBySide(int wheels, int substeps, Course& seen) {
    DrivenScene bullet(false, wheels), ours(true, wheels);
    for (int i = 0; i < substeps; ++i) {
        Drive d = DriveAt(i);
        // The solver's substeps: from a quarter of a fixed step down to a thirty-second.
        float h = 0.02f / float(4 + (i / 300) % 29);
        for (DrivenScene* s : {&bullet, &ours}) {
            for (int k = 0; k < wheels; ++k) {
                btWheelInfo& wheel = s->Wheel(k);
                wheel.m_engineForce = k < 2 ? 0.0f : d.engine;
                wheel.m_brake = (d.brake + (k < 2 ? 0.0f : d.handbrake)) * h;
                wheel.m_steering = k < 2 ? d.steer : 0.0f;
            }
            s->world.stepSimulation(h, 1, h);
        }
        const btRigidBody &a = *bullet.car, &b = *ours.car;
        ASSERT_TRUE(Bits(a.getWorldTransform().getOrigin(), b.getWorldTransform().getOrigin()))
            << "substep " << i;
        for (int r = 0; r < 3; ++r)
            ASSERT_TRUE(
                Bits(a.getWorldTransform().getBasis()[r], b.getWorldTransform().getBasis()[r]))
                << "substep " << i;
        ASSERT_TRUE(Bits(a.getLinearVelocity(), b.getLinearVelocity())) << "substep " << i;
        ASSERT_TRUE(Bits(a.getAngularVelocity(), b.getAngularVelocity())) << "substep " << i;
        for (int k = 0; k < wheels; ++k) {
            const btWheelInfo &wa = bullet.Wheel(k), &wb = ours.Wheel(k);
            ASSERT_EQ(wa.m_raycastInfo.m_isInContact, wb.m_raycastInfo.m_isInContact);
            ASSERT_TRUE(Bits(wa.m_rotation, wb.m_rotation)) << "substep " << i << " wheel " << k;
            ASSERT_TRUE(
                Bits(wa.m_raycastInfo.m_suspensionLength, wb.m_raycastInfo.m_suspensionLength));
            if (wa.m_raycastInfo.m_isInContact) {
                ASSERT_TRUE(Bits(wa.m_skidInfo, wb.m_skidInfo));
            }
            seen.airborne += !wa.m_raycastInfo.m_isInContact;
            seen.sliding += wa.m_raycastInfo.m_isInContact && wa.m_skidInfo < 1;
        }
        btVector3 fwd = a.getWorldTransform().getBasis().getColumn(2);
        seen.reversing += fwd.dot(a.getLinearVelocity()) < -1;
        seen.braked += d.brake > 0 && d.engine == 0;
    }
}

TEST(RaycastVehicle, DrivesAsBulletsVehicleToTheBit) {
    Course seen;
    DriveSideBySide(4, 4400, seen);
    // The course went everywhere the vehicle's code branches.
    EXPECT_GT(seen.airborne, 50);
    EXPECT_GT(seen.sliding, 50);
    EXPECT_GT(seen.reversing, 200);
    EXPECT_GT(seen.braked, 200);
}

// The wheels are worked out four at a time: a count that leaves some of the four spare, or
// takes more than one four, still drives as Bullet's vehicle does.
TEST(RaycastVehicle, DrivesAsBulletsVehicleOnAnyNumberOfWheels) {
    for (int wheels : {3, 6, 9}) {
        SCOPED_TRACE(wheels);
        Course seen;
        DriveSideBySide(wheels, 2000, seen);
        EXPECT_GT(seen.reversing, 100);
    }
}

}  // namespace
}  // namespace kerb::test
