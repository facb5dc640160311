// The player's car on Bullet: one raycast vehicle built as the solver builds it, driving
// S-bends on the ground plane one substep at a time: ours (our vehicle on our wheel rays, in
// our lone-body world) beside Bullet's own vehicle on Bullet's own raycaster in Bullet's own
// world, and Bullet's vehicle on our rays, in the same run. The whole substep is timed (suspension,
// tyres, contacts, integration), not only the vehicle; `vs_bullet` is ours over Bullet's own.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <chrono>
#include <cmath>
#include <memory>

#include "engine/physics/contact_solver.h"
#include "engine/physics/raycast_vehicle.h"
#include "engine/physics/solo_body_world.h"
#include "engine/physics/wheel_rays.h"

namespace kerb {
namespace {

constexpr float kSubstep = 0.02f / 5;  // the demo's mean: five substeps per fixed step
constexpr int kSubsteps = 5000;        // 20 s of driving

enum class Car { kBullet, kBulletOnOurRays, kOurs };

struct CarWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> owned;
    btDiscreteDynamicsWorld& world;
    btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0};
    btRigidBody ground{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape)};
    btBoxShape box{btVector3(1, 0.75f, 2.25f)};
    btCompoundShape chassis{true, 1};
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btVehicleRaycaster> rays;
    std::unique_ptr<btRaycastVehicle> bulletCar;
    std::unique_ptr<RaycastVehicle> ourCar;

    explicit CarWorld(Car kind)
        : owned(kind == Car::kOurs
                    ? std::make_unique<SoloBodyWorld>(&dispatcher, &broadphase, &solver, &config)
                    : std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver,
                                                                &config)),
          world(*owned) {
        world.addRigidBody(&ground);
        chassis.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.75f, 0)),
                              &box);
        const float mass = 1200;
        btVector3 inertia;
        chassis.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &chassis, inertia);
        info.m_startWorldTransform.setOrigin(btVector3(0, 0.3f, 0));
        body = std::make_unique<btRigidBody>(info);
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get());
        if (kind == Car::kBullet)
            rays = std::make_unique<btDefaultVehicleRaycaster>(&world);
        else
            rays = std::make_unique<WheelRays>(world, *body);
        VehicleBuild b;
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = b.suspensionStiffness;
        tuning.m_suspensionCompression = b.dampingCompression;
        tuning.m_suspensionDamping = b.dampingRelaxation;
        tuning.m_maxSuspensionTravelCm = b.suspensionRest * 100;
        if (kind == Car::kOurs) {
            ourCar = std::make_unique<RaycastVehicle>(*body, static_cast<WheelRays&>(*rays));
            world.addAction(ourCar.get());
        } else {
            bulletCar = std::make_unique<btRaycastVehicle>(tuning, body.get(), rays.get());
            bulletCar->setCoordinateSystem(0, 1, 2);
            world.addAction(bulletCar.get());
        }
        for (int k = 0; k < 4; ++k) {
            btVector3 at((k % 2 ? 1 : -1) * b.halfTrack, b.connectionHeight,
                         (k < 2 ? 1 : -1) * b.axleOffset);
            const btVector3 down(0, -1, 0), axle(-1, 0, 0);
            (ourCar
                 ? ourCar->AddWheel(at, down, axle, b.suspensionRest, b.wheelRadius, tuning, k < 2)
                 : bulletCar->addWheel(at, down, axle, b.suspensionRest, b.wheelRadius, tuning,
                                       k < 2))
                .m_frictionSlip = b.frontGrip;
        }
    }
    // The world lets go of the car and the ground before they are destroyed (members go in
    // reverse order, the bodies before the world that holds them).
    ~CarWorld() {
        if (ourCar) world.removeAction(ourCar.get());
        if (bulletCar) world.removeAction(bulletCar.get());
        world.removeRigidBody(body.get());
        world.removeRigidBody(&ground);
    }
    CarWorld(const CarWorld&) = delete;
    CarWorld& operator=(const CarWorld&) = delete;

    void Drive(int substep) {
        float steer = 0.3f * std::sin(float(substep) * kSubstep * 0.8f);
        for (int k = 0; k < 4; ++k) {
            btWheelInfo& w = ourCar ? ourCar->wheel(k) : bulletCar->getWheelInfo(k);
            w.m_engineForce = k < 2 ? 0.0f : 1500.0f;
            w.m_steering = k < 2 ? steer : 0.0f;
        }
        world.stepSimulation(kSubstep, 1, kSubstep);
    }
};

double NsPerSubstep(Car kind, float* speed) {
    CarWorld w(kind);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSubsteps; ++i)
        w.Drive(i);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    *speed = w.body->getLinearVelocity().length();
    return s * 1e9 / kSubsteps;
}

void BM_PlayerCarSubstep(benchmark::State& state) {
    double ours = 0, bullet = 0, rays = 0;
    float speedOurs = 0, speedBullet = 0, speedRays = 0;
    for (auto _ : state) {
        bullet += NsPerSubstep(Car::kBullet, &speedBullet);
        rays += NsPerSubstep(Car::kBulletOnOurRays, &speedRays);
        double ns = NsPerSubstep(Car::kOurs, &speedOurs);
        ours += ns;
        state.SetIterationTime(ns * 1e-9 * kSubsteps);
    }
    double n = double(state.iterations());
    state.counters["ns_per_substep"] = ours / n;
    state.counters["peer_ns"] = bullet / n;
    state.counters["bullet_vehicle_our_rays_ns"] = rays / n;
    state.counters["vs_bullet"] = ours / bullet;
    // All drove the same course: the speeds at the end agree to rounding (ours and Bullet's
    // vehicle on our rays to the bit).
    state.counters["speed_ours"] = speedOurs;
    state.counters["speed_bullet"] = speedBullet;
    state.counters["speed_bullet_vehicle_our_rays"] = speedRays;
}
BENCHMARK(BM_PlayerCarSubstep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace kerb
