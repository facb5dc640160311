// [SECTION] conversions between our maths and Bullet's
// [SECTION] records: what each body and fixed volume is in Bullet
// [SECTION] step: add, update and drop records, step Bullet, write back
#include "engine/physics/contact_solver.h"

#include <LinearMath/btQuickprof.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/scene_object.h"
#include "engine/physics/raycast_vehicle.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/solo_body_world.h"
#include "engine/physics/wheel_rays.h"

namespace kerb {

// --- [SECTION] conversions ----------------------------------------------------------------

namespace {

btVector3 Bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 Our(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
// Bullet's quaternion constructor takes w last, glm's takes it first.
btQuaternion Bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat Our(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

// A box or sphere volume as a Bullet shape and its placement.
std::unique_ptr<btCollisionShape> ShapeFor(const ColliderShape& s) {
    // Bullet wants some thickness; refused sizes are mended before they get here.
    constexpr float kThin = 0.005f;
    if (s.kind == ColliderShape::Kind::Sphere)
        return std::make_unique<btSphereShape>(std::max(s.radius, kThin));
    Vec3 h = glm::max(s.half, Vec3(kThin));
    auto box = std::make_unique<btBoxShape>(Bt(h));
    // The margin is kept to half the smallest half extent, so that a thin box still has a core:
    // half extents (1, 0.02, 1) give a margin of 0.01.
    box->setMargin(std::min(0.04f, std::min({h.x, h.y, h.z}) * 0.5f));
    return box;
}
// btMatrix3x3 is filled row by row, so the shape's axes end up as its columns, which is what turns
// local directions into world ones.
btTransform PlacementOf(const ColliderShape& s) {
    btMatrix3x3 basis(s.axis[0].x, s.axis[1].x, s.axis[2].x, s.axis[0].y, s.axis[1].y, s.axis[2].y,
                      s.axis[0].z, s.axis[1].z, s.axis[2].z);
    return btTransform(basis, Bt(s.center));
}
bool SameVolume(const ColliderShape& a, const ColliderShape& b) {
    return a.kind == b.kind && a.half == b.half && a.radius == b.radius;
}

// Bullet's own profiler times every phase of every substep, and no one reads it. Switched off
// as the program starts, so that every Bullet world in it (the benchmarks' peers too) runs
// without it.
[[maybe_unused]] const bool kQuietProfiler = [] {
    btSetCustomEnterProfileZoneFunc([](const char*) {});
    btSetCustomLeaveProfileZoneFunc([] {});
    return true;
}();

constexpr int kSubsteps = 4;
constexpr float kSubstepTravel = 0.04f;  // metres

// Bullet damps by (1 - d)^dt; ours loses `drag` of the velocity per second, step by step.
float BulletDamping(float drag, float dt) {
    if (!(drag > 0)) return 0;
    float keep = 1.0f - drag * dt;
    if (keep <= 0) return 1;
    // Solves (1 - d)^dt = 1 - drag * dt for d. With drag 1 and dt 0.02 the step keeps 0.98, and d
    // is 1 - 0.98^50, about 0.636; split over substeps, the product is still 0.98.
    return 1.0f - std::pow(keep, 1.0f / dt);
}

}  // namespace

// --- [SECTION] records --------------------------------------------------------------------

struct ContactSolver::Impl {
    // One dynamic body. Members are destroyed in reverse order, so the vehicle goes before the
    // rays it uses, and the Bullet body before the shapes it points to; keep that order.
    struct Body {
        Rigidbody* rb = nullptr;
        std::unique_ptr<btCompoundShape> compound;
        std::vector<std::unique_ptr<btCollisionShape>> parts;
        std::unique_ptr<btRigidBody> bt;
        uint64_t shapeKey = ~0ull;
        uint64_t written = 0;  // the object's transform version after our last write
        float mass = 0;
        std::unique_ptr<WheelRays> raycaster;
        std::unique_ptr<RaycastVehicle> vehicle;
        VehicleBuild build;
        VehicleDrive drive;
        VehicleState state;
        bool used = false;
    };
    // A static or kinematic volume, kept from step to step for as long as Step is given its
    // collider with the same kind and size.
    struct Fixed {
        const Collider* collider = nullptr;
        ColliderShape shape;
        std::unique_ptr<btCollisionShape> btShape;
        std::unique_ptr<btRigidBody> bt;
        bool kinematic = false;
        bool used = false;
    };

    // Bullet's default pools reserve 4,096 manifolds and algorithms (4 MB) up front; the
    // solver only ever sees the few solid pairs near moving bodies, and past the pool Bullet
    // allocates as it needs.
    static btDefaultCollisionConstructionInfo SmallPools() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 128;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
        return info;
    }
    // dynamics holds pointers to the four members before it, so they must be declared first and
    // outlive it.
    btDefaultCollisionConfiguration config{SmallPools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SoloBodyWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0};
    std::unique_ptr<btRigidBody> ground;
    float groundAt = 0;

    // In the order they were first passed; lookups by pointer never decide an order.
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<std::unique_ptr<Fixed>> fixed;
    std::unordered_map<const Rigidbody*, Body*> bodyOf;
    std::unordered_map<const Collider*, Fixed*> fixedOf;

    Impl() {
        dynamics.setForceUpdateAllAabbs(false);  // fixed volumes are updated when moved
        // Overlaps are pushed apart without giving the bodies speed.
        dynamics.getSolverInfo().m_splitImpulse = 1;
        // Bullet's default threshold leaves shallow overlaps to ordinary velocity correction; 0
        // brings those under the split impulse as well.
        dynamics.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &groundShape);
        info.m_friction = 0.8f;
        ground = std::make_unique<btRigidBody>(info);
        dynamics.addRigidBody(ground.get());
    }
    // The world holds plain pointers to the bodies, yet the records and the ground are declared
    // after it and would be destroyed first. They are taken out here while both sides still exist.
    // Dropping from the back shifts no other records.
    ~Impl() {
        while (!bodies.empty())
            DropBody(bodies.size() - 1);
        while (!fixed.empty())
            DropFixed(fixed.size() - 1);
        dynamics.removeRigidBody(ground.get());
    }

    void DropBody(size_t i) {
        Body& b = *bodies[i];
        if (b.vehicle) dynamics.removeAction(b.vehicle.get());
        dynamics.removeRigidBody(b.bt.get());
        bodyOf.erase(b.rb);
        // Erased rather than swapped with the last, to keep the order in which bodies were first
        // passed.
        bodies.erase(bodies.begin() + std::ptrdiff_t(i));
    }
    void DropFixed(size_t i) {
        dynamics.removeRigidBody(fixed[i]->bt.get());
        fixedOf.erase(fixed[i]->collider);
        fixed.erase(fixed.begin() + std::ptrdiff_t(i));
    }

    // The compound only points to its children, which parts owns. The old parts are freed at once,
    // so a body still using the old compound must be out of the world, and must get the new one
    // before it goes back.
    void BuildShape(Body& b, const std::vector<ColliderShape>& local) {
        b.parts.clear();
        b.compound = std::make_unique<btCompoundShape>(true, int(local.size()));
        for (const ColliderShape& s : local) {
            b.parts.push_back(ShapeFor(s));
            b.compound->addChildShape(PlacementOf(s), b.parts.back().get());
        }
    }
    // Without volumes there is no shape to take inertia from, and Bullet reads zero inertia as
    // unable to turn, so a value is made from the mass alone: 10 kg gives 4 on each axis.
    void SetMass(Body& b, float mass) {
        btVector3 inertia(0, 0, 0);
        if (b.compound->getNumChildShapes() > 0)
            b.compound->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * mass * 0.4f;
        b.bt->setMassProps(mass, inertia);
        b.bt->updateInertiaTensor();
        b.mass = mass;
    }
    void MakeVehicle(Body& b, const VehicleBuild& build) {
        if (b.vehicle) dynamics.removeAction(b.vehicle.get());
        b.build = build;
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = build.suspensionStiffness;
        tuning.m_suspensionCompression = build.dampingCompression;
        tuning.m_suspensionDamping = build.dampingRelaxation;
        tuning.m_maxSuspensionTravelCm = build.suspensionRest * 100.0f;
        b.raycaster = std::make_unique<WheelRays>(dynamics, *b.bt);
        b.vehicle = std::make_unique<RaycastVehicle>(*b.bt, *b.raycaster);
        const btVector3 down(0, -1, 0), axle(-1, 0, 0);
        // Wheels 0 and 1 are in front, and even ones are on the -x side: with halfTrack 0.8 and
        // axleOffset 1.3, wheel 0 is at x -0.8, z 1.3 and wheel 3 at x 0.8, z -1.3. Step relies on
        // this numbering for drive, brakes and steering.
        for (int k = 0; k < 4; ++k) {
            bool front = k < 2;
            float x = (k % 2 == 0 ? -1.0f : 1.0f) * build.halfTrack;
            float z = front ? build.axleOffset : -build.axleOffset;
            btWheelInfo& w =
                b.vehicle->AddWheel(btVector3(x, build.connectionHeight, z), down, axle,
                                    build.suspensionRest, build.wheelRadius, tuning, front);
            w.m_frictionSlip = front ? build.frontGrip : build.rearGrip;
            w.m_rollInfluence = build.rollInfluence;
        }
        dynamics.addAction(b.vehicle.get());
    }
};

// --- [SECTION] step -----------------------------------------------------------------------

ContactSolver::ContactSolver() : impl_(std::make_unique<Impl>()) {}
ContactSolver::~ContactSolver() = default;

size_t ContactSolver::bodyCount() const {
    return impl_->bodies.size();
}
size_t ContactSolver::fixedCount() const {
    return impl_->fixed.size();
}
bool ContactSolver::Holds(const Rigidbody* body) const {
    return impl_->bodyOf.count(body) > 0;
}
VehicleState ContactSolver::StateOf(const Rigidbody* body) const {
    auto it = impl_->bodyOf.find(body);
    return it == impl_->bodyOf.end() ? VehicleState{} : it->second->state;
}

// Records are found by address. One left behind could be taken for a new body that happens to get
// the same address before Step has dropped it.
void ContactSolver::Forget(const Rigidbody* body) {
    auto& v = impl_->bodies;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i]->rb == body) return impl_->DropBody(i);
}
void ContactSolver::Forget(const Collider* collider) {
    auto& v = impl_->fixed;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i]->collider == collider) return impl_->DropFixed(i);
}

// Works in a fixed order: ground, fixed volumes, bodies, then Bullet, then results back to the
// objects. A record whose owner is not passed this time is dropped, so callers pass the full lists
// at each step.
void ContactSolver::Step(float dt, const std::vector<BodyIn>& bodies,
                         const std::vector<FixedIn>& fixed) {
    Impl& m = *impl_;
    if (groundHeight != m.groundAt) {
        m.groundAt = groundHeight;
        m.ground->setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(0, groundHeight, 0)));
        m.dynamics.updateSingleAabb(m.ground.get());
    }

    // Fixed volumes: kinematic ones are moved so that Bullet sees their velocity; static ones
    // are placed where they are.
    for (auto& f : m.fixed)
        f->used = false;
    for (const FixedIn& in : fixed) {
        auto it = m.fixedOf.find(in.collider);
        Impl::Fixed* f = it == m.fixedOf.end() ? nullptr : it->second;
        // The Bullet shape and flags are set up when the record is made, so a change of size or
        // kind means a new one. Forget also erases the map entry, so the iterator must not be used
        // after it.
        if (f && (!SameVolume(f->shape, in.shape) || f->kinematic != in.kinematic)) {
            Forget(in.collider);
            f = nullptr;
        }
        if (!f) {
            auto rec = std::make_unique<Impl::Fixed>();
            rec->collider = in.collider;
            rec->kinematic = in.kinematic;
            rec->btShape = ShapeFor(in.shape);
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, rec->btShape.get());
            info.m_startWorldTransform = PlacementOf(in.shape);
            info.m_friction = 0.5f;
            rec->bt = std::make_unique<btRigidBody>(info);
            if (in.kinematic) {
                rec->bt->setCollisionFlags(rec->bt->getCollisionFlags() |
                                           btCollisionObject::CF_KINEMATIC_OBJECT);
                // Set before the body is added: Bullet puts mass-0 bodies to sleep on adding, but
                // leaves this state alone. Staying awake, the volume has its velocity and bounds
                // refreshed by the world.
                rec->bt->setActivationState(DISABLE_DEACTIVATION);
            }
            m.dynamics.addRigidBody(rec->bt.get());
            f = rec.get();
            m.fixedOf[in.collider] = f;
            m.fixed.push_back(std::move(rec));
        } else if (!(f->shape.center == in.shape.center) ||
                   !(f->shape.axis[0] == in.shape.axis[0]) ||
                   !(f->shape.axis[2] == in.shape.axis[2])) {
            // Two axes are enough to notice a turn, since the third follows from them. A sphere's
            // axes stay at their defaults, so turning it in place does not get here.
            btTransform at = PlacementOf(in.shape);
            f->bt->setWorldTransform(at);
            // A kinematic volume's velocity comes from how far it moved since the last step.
            if (!f->kinematic) {
                // Moving both transforms together leaves Bullet no motion to read as velocity.
                f->bt->setInterpolationWorldTransform(at);
                m.dynamics.updateSingleAabb(f->bt.get());
            }
        }
        f->shape = in.shape;
        f->used = true;
    }
    for (size_t i = m.fixed.size(); i-- > 0;)
        if (!m.fixed[i]->used) m.DropFixed(i);

    // Dynamic bodies.
    for (auto& b : m.bodies)
        b->used = false;
    for (const BodyIn& in : bodies) {
        auto it = m.bodyOf.find(in.body);
        Impl::Body* b = it == m.bodyOf.end() ? nullptr : it->second;
        SceneObject& o = in.body->gameObject();
        auto at = [&o] { return btTransform(Bt(o.rotation()), Bt(o.position())); };
        if (!b) {
            auto rec = std::make_unique<Impl::Body>();
            rec->rb = in.body;
            m.BuildShape(*rec, *in.localShapes);
            rec->shapeKey = in.shapeKey;
            btRigidBody::btRigidBodyConstructionInfo info(in.mass, nullptr, rec->compound.get());
            info.m_startWorldTransform = at();
            info.m_friction = 0.5f;
            rec->bt = std::make_unique<btRigidBody>(info);
            // Keeps the world from overwriting the body's gravity when it is added; each body gets
            // its own below.
            rec->bt->setFlags(rec->bt->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            // A sleeping body would not be moved by the velocities written to it each step.
            rec->bt->setActivationState(DISABLE_DEACTIVATION);
            m.SetMass(*rec, in.mass);
            m.dynamics.addRigidBody(rec->bt.get());
            b = rec.get();
            b->written = o.transformVersion();
            m.bodyOf[in.body] = b;
            m.bodies.push_back(std::move(rec));
        } else if (b->shapeKey != in.shapeKey) {
            // Out of the world while its shape changes, so that contacts and bounds made for the
            // old shape go too. The Bullet body itself stays, and with it a vehicle that refers to
            // it.
            m.dynamics.removeRigidBody(b->bt.get());
            m.BuildShape(*b, *in.localShapes);
            b->bt->setCollisionShape(b->compound.get());
            b->shapeKey = in.shapeKey;
            m.SetMass(*b, in.mass);
            m.dynamics.addRigidBody(b->bt.get());
        }
        if (b->mass != in.mass) m.SetMass(*b, in.mass);
        if (o.transformVersion() != b->written) {
            // The logic moved it: it goes where it was put.
            b->bt->setWorldTransform(at());
            b->bt->setInterpolationWorldTransform(b->bt->getWorldTransform());
            m.dynamics.updateSingleAabb(b->bt.get());
        }
        Rigidbody& rb = *in.body;
        b->bt->setLinearVelocity(Bt(rb.velocity));
        // Frozen rotation needs both: zero speed stops what turning there is, and a zero factor
        // stops contacts from starting more.
        b->bt->setAngularVelocity(rb.freezeRotation ? btVector3(0, 0, 0) : Bt(rb.angularVelocity));
        b->bt->setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
        b->bt->setGravity(Bt(in.gravity));
        b->bt->setDamping(BulletDamping(rb.drag, dt), BulletDamping(rb.angularDrag, dt));
        // The thinnest half extent or radius among the parts, at most 0.5. At 0.2 the body sweeps
        // once it moves over 0.05 m in a substep, with a sphere of radius 0.16.
        float extent = 0.5f;
        for (const ColliderShape& s : *in.localShapes)
            extent = std::min(extent, s.kind == ColliderShape::Kind::Sphere
                                          ? s.radius
                                          : std::min({s.half.x, s.half.y, s.half.z}));
        // Fast bodies sweep a sphere, so that they cannot jump through a thin wall.
        b->bt->setCcdMotionThreshold(std::max(extent * 0.25f, 0.01f));
        b->bt->setCcdSweptSphereRadius(std::max(extent * 0.8f, 0.01f));
        if (in.vehicle) {
            // A changed build makes a new vehicle; drive values are merely copied, so steering and
            // throttle can change at each step without one.
            if (!b->vehicle || !(b->build == *in.vehicle)) m.MakeVehicle(*b, *in.vehicle);
            b->drive = in.drive;
        } else if (b->vehicle) {
            m.dynamics.removeAction(b->vehicle.get());
            b->vehicle.reset();
            b->raycaster.reset();
        }
        b->used = true;
    }
    for (size_t i = m.bodies.size(); i-- > 0;)
        if (!m.bodies[i]->used) m.DropBody(i);

    if (m.bodies.empty()) return;  // fixed volumes alone do not move
    // Substeps keep a fast body from sinking deep into what it hits before the contact
    // holds: at least four, and as many as keep the fastest body under kSubstepTravel each.
    float fastest = 0;
    for (const BodyIn& in : bodies)
        fastest = std::max(fastest, glm::length(in.body->velocity));
    // At 25 m/s and dt 0.02 the body travels 0.5 m, so 12.5 rounds up to 13 substeps. At 5 m/s the
    // 3 needed become 4. Past the limit of 32, the travel per substep grows instead.
    int substeps = std::clamp(int(std::ceil(fastest * dt / kSubstepTravel)), kSubsteps, 32);
    float h = dt / float(substeps);
    for (auto& b : m.bodies) {
        if (!b->vehicle) continue;
        const VehicleDrive& d = b->drive;
        for (int k = 0; k < 4; ++k) {
            bool front = k < 2;
            btWheelInfo& w = b->vehicle->wheel(k);
            // The engine and handbrake act on the rear wheels, and only the front ones steer. A
            // brake force of 6000 with h 0.005 becomes an impulse of 30.
            w.m_engineForce = front ? 0.0f : d.engineForce;
            // Bullet brakes with an impulse per substep.
            w.m_brake = (d.brakeForce + (front ? 0.0f : d.handbrake)) * h;
            w.m_steering = front ? d.steerAngle : 0.0f;
        }
    }
    m.dynamics.stepSimulation(dt, substeps, h);

    for (auto& b : m.bodies) {
        const btTransform& t = b->bt->getWorldTransform();
        SceneObject& o = b->rb->gameObject();
        o.SetPosition(Our(t.getOrigin()));
        o.SetRotation(glm::normalize(Our(t.getRotation())));
        // Read after our own two writes, so that the next step sees a different version only if
        // something else moved the object.
        b->written = o.transformVersion();
        b->rb->velocity = Our(b->bt->getLinearVelocity());
        b->rb->angularVelocity = Our(b->bt->getAngularVelocity());
        if (b->vehicle) {
            b->state.forwardSpeed = glm::dot(b->rb->velocity, o.forward());
            int ground = 0;
            for (int k = 0; k < b->vehicle->wheelCount(); ++k)
                ground += b->vehicle->wheel(k).m_raycastInfo.m_isInContact;
            b->state.wheelsOnGround = ground;
        }
    }
}

}  // namespace kerb
