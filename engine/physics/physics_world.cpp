// [SECTION] bookkeeping: colliders and bodies come and go with their enabled hooks
// [SECTION] step: solving and integration, shapes, broad and narrow phase, contact diff
// [SECTION] delivery: events hold handles and are resolved when delivered
#include "engine/physics/physics_world.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "engine/core/handle.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/physics/broad_phase.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace kerb {

namespace {

enum class EventKind : uint8_t {
    TriggerEnter,
    TriggerStay,
    TriggerExit,
    CollisionEnter,
    CollisionExit
};

bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool SameBits(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Contacts are keyed by the two registration serials, lower first: a stable order that does
// not depend on where colliders sit in memory or in the proxy list.
uint64_t PairKey(uint32_t s1, uint32_t s2) {
    return s1 < s2 ? (uint64_t(s1) << 32) | s2 : (uint64_t(s2) << 32) | s1;
}

}  // namespace

struct PhysicsWorld::Impl {
    struct Proxy {
        Collider* collider;
        uint32_t serial;
        int contacts;  // open contacts, so that removal skips the scan when 0
        bool warnedBadPose;
        uint8_t volume;  // kBox, kSphere or kOtherVolume: what its shape is made from
        bool warnedSize = false;
        uint32_t slot = 0;      // its object's, in the world's table of objects
        int nextOnObject = -1;  // the next proxy of the same object
    };
    static constexpr uint8_t kOtherVolume = 0, kBox = 1, kSphere = 2;
    // What a proxy's shape and body were made from. Nothing tells when a collider's fields
    // are written, so they are compared each step; moves come from the world's moved list.
    struct Source {
        Vec3 center{0};
        Vec3 size{0};  // a box's; a sphere keeps its radius in x
        // Its trigger flag and whether it was ever taken are in kindOf.
    };
    struct Contact {
        uint64_t key;
        Collider* a;  // lower serial
        Collider* b;
        bool trigger;
        bool entered;  // its enter has been delivered; an exit before that is not news
        int pa, pb;    // a's and b's proxies
    };
    struct Found {
        uint64_t key;
        int a, b;  // proxies, a with the lower serial
        bool trigger;
    };
    struct Event {
        EventKind kind;
        uint64_t key;
        bool mustBeOpen;  // enter / stay: dropped if the contact ended before delivery
        ComponentRef a, b;
        ComponentRef bodyA, bodyB;
    };

    explicit Impl(World& w) : world(w) {}

    World& world;
    std::vector<Proxy> proxies;
    std::vector<Rigidbody*> bodies;
    uint32_t nextSerial = 1;
    std::vector<Contact> contacts;  // sorted by key
    std::vector<Event> events;      // waiting for delivery
    bool delivering = false;
    uint64_t steps = 0;
    Vec3 gravity{0, -9.81f, 0};
    float stepDt = 0.02f;  // the last step's, for how far bodies may get in the next

    // Resolution: bodies near something solid go to the solver with the fixed volumes near
    // them, as the last step's broad phase found them.
    ContactSolver solver;
    struct NearFixed {
        uint32_t serial;
        Collider* collider;
        bool kinematic;
        bool operator<(const NearFixed& o) const { return serial < o.serial; }
        bool operator==(const NearFixed& o) const { return serial == o.serial; }
    };
    std::vector<NearFixed> nearFixed;
    std::vector<ContactSolver::BodyIn> bodyIn;
    std::vector<ContactSolver::FixedIn> fixedIn;
    // A solved body's colliders in its own frame, kept while what they were gathered from
    // holds: no collider or body came or went, nothing was re-parented, its scale and the
    // local placements below it and its colliders' volumes are as they were. Gathered each
    // substep, the player's car's shapes were a few per cent of a frame.
    struct Build {
        Rigidbody* body = nullptr;
        uint64_t colliders = 0, bodies = 0, reparents = 0;
        bool known = false;
        Vec3 scale{0};
        // Below the body, with their versions: the objects at and above its colliders, each
        // of which goes only with a collider going, so none is left dangling here.
        std::vector<std::pair<const SceneObject*, uint32_t>> placed;
        struct Part {
            const Collider* collider;
            uint8_t volume;
            bool trigger;
            Vec3 center, size;  // a sphere's radius in x
        };
        std::vector<Part> parts;
        std::vector<ColliderShape> shapes;
        uint64_t key = 0;
    };
    std::vector<Build> builds;  // of the bodies ever solved
    std::unordered_map<const Rigidbody*, uint32_t> buildAt;  // their places in builds
    std::vector<size_t> buildOf;  // by entry of bodyIn
    uint64_t colliderGeneration = 0;  // counts colliders registered and removed
    // By proxy, read once per step so the pair loop need not chase colliders: kTrigger,
    // kDynamic (attached to a non-kinematic body) and kShaped (taken at least once).
    static constexpr uint8_t kTrigger = 1, kDynamic = 2, kShaped = 4;
    std::vector<uint8_t> kindOf;

    // Kept from step to step, by proxy index; the broad phase's entries are numbered alike.
    std::vector<Source> sources;
    std::vector<ColliderShape> shapes;
    std::vector<Rigidbody*> bodyOf;
    // Its collider's object, so that the step reaches the object without the collider.
    std::vector<const SceneObject*> objectOf;
    // Held boxes (Hold): 0 not held, the grid's box is its bounds and its shape is taken;
    // kHeld, its shape is still to be taken; kHeldShaped, taken.
    static constexpr uint8_t kHeld = 1, kHeldShaped = 2;
    std::vector<uint8_t> held;
    // A held box's offset from its object's position and its reach, which hold while the
    // object's world turn and scale do. Those of an object with children are kept fresh as
    // it moves; a leaf's are computed only when read, so for a leaf what they are made of is
    // compared instead: its parent's turn and scale and its own local transform.
    struct Reach {
        Quat turn{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};  // NaN: not taken
        Vec3 scale{0};
        // A leaf's transformVersion (its low 31 bits: beside the flag, the entry is 56 bytes).
        uint32_t version : 31 = 0;
        uint32_t leaf : 1 = 0;  // turn and scale are its parent's
        Vec3 offset{0}, half{0};
    };
    std::vector<Reach> reachOf;
    std::vector<uint32_t> listedAt;    // the refresh a proxy was last listed as changed in
    std::vector<int32_t> firstOnSlot;  // by object slot: its first proxy, or -1
    BroadPhase broad;
    uint64_t bodyGeneration = 0;  // counts bodies registered and removed
    uint64_t bodiesSeen = ~uint64_t(0);
    uint64_t reparentsSeen = 0;
    uint32_t refreshes = 0;

    // step scratch
    std::vector<int> changed;  // proxies whose shape, box and flags are taken again
    std::vector<int> shaping;  // those of them not held
    std::vector<Found> found;
    std::vector<Contact> next;

    // delivery scratch
    std::vector<ComponentRef> receivers;

    // A volume the solver can use: a box with every edge above 0, a sphere with a radius
    // above 0, all of it finite. Said once per collider when not.
    bool Solvable(Collider* c, const ColliderShape& s) {
        bool finite = Finite(s.center) && Finite(s.half) && std::isfinite(s.radius);
        bool sized = s.kind == ColliderShape::Kind::Sphere
                         ? s.radius > 0
                         : s.half.x > 0 && s.half.y > 0 && s.half.z > 0;
        if (finite && sized) return true;
        if (finite && c->proxy_ >= 0 && !proxies[size_t(c->proxy_)].warnedSize) {
            proxies[size_t(c->proxy_)].warnedSize = true;
            Log::Warning(
                fmt::format("Collider on \"{}\" has a size of 0 or less; nothing collides with it",
                            c->gameObject().Path()));
        }
        return false;
    }
    void Link(int proxy);
    void Unlink(int proxy);
    void MoveProxy(int from, int to);
    void Solve(float dt);
    void Integrate(Rigidbody* b, float dt);
    Build& BuildOf(Rigidbody* b);
    bool Holds(const Build& build) const;
    void GatherLocalShapes(Rigidbody* b, Build& build);
    void Refresh();
    bool VolumeChanged(size_t i) const;
    void Reshape(int i, bool lookUpBody);
    bool Hold(size_t i);
    void TakeShape(size_t i);
    BroadPhase::Box HeldBounds(size_t i) const;
    BroadPhase::Box BoundsOf(size_t i) const;  // what its pairs are tested with
    void FindPairs();
    void DiffContacts();
    void Deliver();
    void DeliverOne(const Event& e);
    void DeliverSide(SceneObject* obj, SceneObject* bodyObj, SceneObject* const* skip, int nskip,
                     EventKind kind, Collider& other, const Collision* col);
    void PushEvent(EventKind kind, uint64_t key, bool mustBeOpen, Collider* a, Collider* b,
                   Rigidbody* ba, Rigidbody* bb) {
        events.push_back({kind, key, mustBeOpen, ComponentRef(a), ComponentRef(b), ComponentRef(ba),
                          ComponentRef(bb)});
    }
    Contact* FindContact(uint64_t key) {
        auto it = std::lower_bound(contacts.begin(), contacts.end(), key,
                                   [](const Contact& c, uint64_t k) { return c.key < k; });
        return it != contacts.end() && it->key == key ? &*it : nullptr;
    }
};

namespace {

const TypeInfo& RigidbodyType() {
    static const TypeInfo& t = TypeOf<Rigidbody>();
    return t;
}

// The enabled body on the object or its nearest ancestor that physics knows of.
Rigidbody* RegisteredBody(const SceneObject* o, int (*indexOf)(const Rigidbody*)) {
    const TypeInfo* rb = &RigidbodyType();
    for (; o; o = o->parent())
        for (auto& c : o->components())
            if (&c->type() == rb) {
                auto* b = static_cast<Rigidbody*>(c.get());
                if (indexOf(b) >= 0) return b;
            }
    return nullptr;
}

}  // namespace

// --- [SECTION] bookkeeping ----------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : impl_(new Impl(world)) {}

PhysicsWorld::~PhysicsWorld() {
    for (auto& p : impl_->proxies)
        p.collider->proxy_ = -1;
    for (auto* b : impl_->bodies)
        b->index_ = -1;
    delete impl_;
}

size_t PhysicsWorld::colliderCount() const {
    return impl_->proxies.size();
}
size_t PhysicsWorld::bodyCount() const {
    return impl_->bodies.size();
}
size_t PhysicsWorld::contactCount() const {
    return impl_->contacts.size();
}
uint64_t PhysicsWorld::stepCount() const {
    return impl_->steps;
}
Vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}
void PhysicsWorld::SetGravity(Vec3 g) {
    impl_->gravity = g;
}
void PhysicsWorld::SetCellSize(float metres) {
    impl_->broad.SetCellSize(metres);
}
float PhysicsWorld::groundHeight() const {
    return impl_->solver.groundHeight;
}
void PhysicsWorld::SetGroundHeight(float y) {
    if (std::isfinite(y)) impl_->solver.groundHeight = y;
}
size_t PhysicsWorld::changedCount() const {
    return impl_->changed.size();
}
size_t PhysicsWorld::solvedBodyCount() const {
    return impl_->solver.bodyCount();
}
size_t PhysicsWorld::solvedFixedCount() const {
    return impl_->solver.fixedCount();
}

VehicleState PhysicsWorld::DriveVehicle(Rigidbody& body, const VehicleBuild& build,
                                        const VehicleDrive& drive) {
    body.driveStep_ = impl_->steps + 1;
    body.vehicle_ = build;
    body.drive_ = drive;
    return impl_->solver.StateOf(&body);
}

void PhysicsWorld::Add(Collider* c) {
    if (!c || c->proxy_ >= 0) return;
    Impl& m = *impl_;
    int i = int(m.proxies.size());
    c->proxy_ = i;
    uint8_t volume = dynamic_cast<BoxCollider*>(c)      ? Impl::kBox
                     : dynamic_cast<SphereCollider*>(c) ? Impl::kSphere
                                                        : Impl::kOtherVolume;
    SceneObject& o = c->gameObject();
    const size_t n = m.proxies.size() + 1;
    ReserveFor(m.proxies, n);
    ReserveFor(m.sources, n);
    ReserveFor(m.shapes, n);
    ReserveFor(m.bodyOf, n);
    ReserveFor(m.objectOf, n);
    ReserveFor(m.kindOf, n);
    ReserveFor(m.held, n);
    ReserveFor(m.reachOf, n);
    ReserveFor(m.listedAt, n);
    m.proxies.push_back({c, m.nextSerial++, 0, false, volume, false, detail::IdOf(&o).index});
    m.sources.emplace_back();  // never shaped: taken at the next step
    m.shapes.emplace_back();
    m.bodyOf.push_back(nullptr);
    m.objectOf.push_back(&o);
    m.kindOf.push_back(0);
    m.held.push_back(0);
    m.reachOf.emplace_back();
    m.listedAt.push_back(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m.broad.Add({Vec3(nan), Vec3(nan)});
    m.Link(i);
    m.colliderGeneration++;
    o.WatchPlacement(kMovedForPhysics);
}

void PhysicsWorld::Impl::Link(int i) {
    Proxy& p = proxies[size_t(i)];
    if (p.slot >= firstOnSlot.size()) {
        ReserveFor(firstOnSlot, size_t(p.slot) + 1);
        firstOnSlot.resize(size_t(p.slot) + 1, -1);
    }
    p.nextOnObject = firstOnSlot[p.slot];
    firstOnSlot[p.slot] = i;
}

void PhysicsWorld::Impl::Unlink(int i) {
    for (int32_t* link = &firstOnSlot[proxies[size_t(i)].slot]; *link >= 0;
         link = &proxies[size_t(*link)].nextOnObject)
        if (*link == i) {
            *link = proxies[size_t(i)].nextOnObject;
            return;
        }
}

// The proxy at `from` takes the place of the one at `to` (removed, unlinked), as the broad
// phase's entries do.
void PhysicsWorld::Impl::MoveProxy(int from, int to) {
    size_t f = size_t(from), t = size_t(to);
    for (int32_t* link = &firstOnSlot[proxies[f].slot]; *link >= 0;
         link = &proxies[size_t(*link)].nextOnObject)
        if (*link == from) {
            *link = to;
            break;
        }
    if (proxies[f].contacts > 0)
        for (Contact& k : contacts) {
            if (k.pa == from) k.pa = to;
            if (k.pb == from) k.pb = to;
        }
    proxies[t] = proxies[f];
    proxies[t].collider->proxy_ = to;
    sources[t] = sources[f];
    shapes[t] = shapes[f];
    bodyOf[t] = bodyOf[f];
    objectOf[t] = objectOf[f];
    kindOf[t] = kindOf[f];
    held[t] = held[f];
    reachOf[t] = reachOf[f];
    listedAt[t] = listedAt[f];
}

void PhysicsWorld::Remove(Collider* c) {
    if (!c || c->proxy_ < 0) return;
    Impl& m = *impl_;
    int idx = c->proxy_;
    if (m.proxies[size_t(idx)].contacts > 0) {
        // Its contacts end now; the exits go to whichever side is still there to hear them.
        const bool unloading = World::Current() && World::Current()->unloadingScene();
        for (const auto& k : m.contacts) {
            if (k.a != c && k.b != c) continue;
            Collider* other = k.a == c ? k.b : k.a;
            m.proxies[size_t(other->proxy_)].contacts--;
            if (!k.entered) continue;  // its enter, still queued, is dropped
            if (unloading) continue;   // the scene is going away as a whole
            Rigidbody* ba =
                RegisteredBody(&k.a->gameObject(), [](const Rigidbody* b) { return b->index_; });
            Rigidbody* bb =
                RegisteredBody(&k.b->gameObject(), [](const Rigidbody* b) { return b->index_; });
            m.PushEvent(k.trigger ? EventKind::TriggerExit : EventKind::CollisionExit, k.key, false,
                        k.a, k.b, ba, bb);
        }
        m.contacts.erase(
            std::remove_if(m.contacts.begin(), m.contacts.end(),
                           [c](const Impl::Contact& k) { return k.a == c || k.b == c; }),
            m.contacts.end());
    }
    m.solver.Forget(c);
    m.colliderGeneration++;
    m.nearFixed.erase(std::remove_if(m.nearFixed.begin(), m.nearFixed.end(),
                                     [c](const Impl::NearFixed& f) { return f.collider == c; }),
                      m.nearFixed.end());
    m.Unlink(idx);
    int last = int(m.proxies.size()) - 1;
    if (idx != last) m.MoveProxy(last, idx);
    m.broad.Remove(idx);
    m.proxies.pop_back();
    m.sources.pop_back();
    m.shapes.pop_back();
    m.bodyOf.pop_back();
    m.objectOf.pop_back();
    m.kindOf.pop_back();
    m.held.pop_back();
    m.reachOf.pop_back();
    m.listedAt.pop_back();
    c->proxy_ = -1;
    m.Deliver();  // at once, or after the event now being delivered
}

void PhysicsWorld::Add(Rigidbody* b) {
    if (!b || b->index_ >= 0) return;
    b->index_ = int(impl_->bodies.size());
    b->kinematicSeen_ = b->isKinematic;
    impl_->bodies.push_back(b);
    impl_->bodyGeneration++;
}

void PhysicsWorld::Remove(Rigidbody* b) {
    if (!b || b->index_ < 0) return;
    impl_->solver.Forget(b);
    auto& builds = impl_->builds;
    if (auto at = impl_->buildAt.find(b); at != impl_->buildAt.end()) {
        const uint32_t k = at->second;
        impl_->buildAt.erase(at);
        if (k + 1 != builds.size()) {
            builds[k] = std::move(builds.back());
            impl_->buildAt[builds[k].body] = k;
        }
        builds.pop_back();
    }
    auto& v = impl_->bodies;
    int idx = b->index_;
    v[size_t(idx)] = v.back();
    v[size_t(idx)]->index_ = idx;
    v.pop_back();
    b->index_ = -1;
    impl_->bodyGeneration++;
}

// --- [SECTION] step -----------------------------------------------------------------------

void PhysicsWorld::Step(float dt) {
    Impl& m = *impl_;
    m.steps++;
    if (dt > 0) {
        m.stepDt = dt;
        m.Solve(dt);
    }
    m.Refresh();
    m.FindPairs();
    m.DiffContacts();
    m.Deliver();
}

void PhysicsWorld::Impl::Solve(float dt) {
    bodyIn.clear();
    buildOf.clear();
    fixedIn.clear();
    size_t solved = 0;
    for (size_t i = 0; i < bodies.size(); ++i) {
        Rigidbody* b = bodies[i];
        if (i + 8 < bodies.size()) __builtin_prefetch(bodies[i + 8]);
        // Only what physics moves needs its object: a city's bodies are mostly kinematic.
        if (i + 4 < bodies.size() && !bodies[i + 4]->isKinematic)
            bodies[i + 4]->gameObject().PrefetchTransform();
        if (b->isKinematic) {
            // Written only when set: a body left clean is not written back.
            if (b->near_) b->near_ = false;
            if (b->pendingForce_ != Vec3(0)) b->pendingForce_ = Vec3(0);
            continue;
        }
        bool near = b->near_;
        b->near_ = false;  // the broad phase of this step says it again
        bool driven = b->driveStep_ == steps;
        if (!near && !driven) {
            Integrate(b, dt);
            continue;
        }
        float mass = b->mass;
        if (!(mass > 0 && std::isfinite(mass))) {
            if (!b->warnedMass_)
                Log::Warning(fmt::format("Rigidbody on \"{}\" has mass {}; it moves as 1",
                                         b->gameObject().Path(), b->mass));
            b->warnedMass_ = true;
            mass = 1;
        }
        Vec3 v = b->velocity + b->pendingForce_ / mass * dt;
        b->pendingForce_ = Vec3(0);
        if (!Finite(v)) {
            Log::Warning(fmt::format(
                "Rigidbody on \"{}\" has a velocity that is not a number; it is stopped",
                b->gameObject().Path()));
            v = Vec3(0);
        }
        b->velocity = v;
        if (!Finite(b->angularVelocity)) b->angularVelocity = Vec3(0);
        SceneObject& at = b->gameObject();
        Quat q = at.rotation();
        if (!Finite(at.position()) || !std::isfinite(q.x + q.y + q.z + q.w)) {
            // Kept out of the solver, where it would spoil the bodies it touches.
            if (!b->warnedPose_)
                Log::Warning(fmt::format(
                    "Rigidbody on \"{}\" has a placement that is not a number; it is not moved",
                    at.Path()));
            b->warnedPose_ = true;
            continue;
        }
        Build& build = BuildOf(b);
        if (!Holds(build)) GatherLocalShapes(b, build);
        buildOf.push_back(size_t(&build - builds.data()));
        // A car's wheels need weight on them.
        Vec3 g = b->useGravity || driven ? gravity : Vec3(0);
        bodyIn.push_back(
            {b, nullptr, build.key, mass, g, driven ? &b->vehicle_ : nullptr, b->drive_});
        ++solved;
    }
    for (size_t k = 0; k < bodyIn.size(); ++k)  // the list of builds has stopped growing
        bodyIn[k].localShapes = &builds[buildOf[k]].shapes;
    std::sort(nearFixed.begin(), nearFixed.end());
    nearFixed.erase(std::unique(nearFixed.begin(), nearFixed.end()), nearFixed.end());
    for (const NearFixed& f : nearFixed) {
        ColliderShape shape = f.collider->WorldShape();
        if (!Solvable(f.collider, shape)) continue;
        fixedIn.push_back({f.collider, shape, f.kinematic});
    }
    nearFixed.clear();
    solver.Step(dt, bodyIn, fixedIn);
}

PhysicsWorld::Impl::Build& PhysicsWorld::Impl::BuildOf(Rigidbody* b) {
    auto [at, fresh] = buildAt.try_emplace(b, uint32_t(builds.size()));
    if (fresh) builds.emplace_back().body = b;
    return builds[at->second];
}

bool PhysicsWorld::Impl::Holds(const Build& build) const {
    if (!build.known || build.colliders != colliderGeneration || build.bodies != bodyGeneration ||
        build.reparents != world.reparentCount() ||
        !SameBits(build.scale, build.body->gameObject().lossyScale()))
        return false;
    for (const auto& [o, version] : build.placed)
        if (uint32_t(o->transformVersion()) != version) return false;
    for (const Build::Part& p : build.parts) {
        const Collider* c = p.collider;
        if (c->isTrigger != p.trigger || !SameBits(c->center, p.center)) return false;
        if (p.volume == kBox) {
            if (!SameBits(static_cast<const BoxCollider*>(c)->size, p.size)) return false;
        } else if (std::memcmp(&static_cast<const SphereCollider*>(c)->radius, &p.size.x,
                               sizeof(float)) != 0) {
            return false;
        }
    }
    return true;
}

void PhysicsWorld::Impl::GatherLocalShapes(Rigidbody* b, Build& build) {
    std::vector<ColliderShape>& out = build.shapes;
    uint64_t& key = build.key;
    out.clear();
    build.placed.clear();
    build.parts.clear();
    // Kept only for boxes and spheres: what other volumes are made of is not known here.
    bool keep = true;
    SceneObject& root = b->gameObject();
    Quat inv = glm::inverse(root.rotation());
    Vec3 origin = root.position();
    // Millimetres and thousandths: the same build of colliders gives the same key while the
    // body moves, whatever the rounding of its placement.
    auto q = [](float v) { return int64_t(std::llround(double(v) * 1000.0)); };
    auto mix = [&key](int64_t v) { key = (key ^ uint64_t(v)) * 0x100000001b3ull; };
    key = 0xcbf29ce484222325ull;
    auto round = [&](float v) {
        int64_t r = q(v);
        mix(r);
        return float(double(r) / 1000.0);
    };
    const ComponentTest<Collider> isCollider;
    // Returns whether any collider was found there or below.
    auto visit = [&](auto& self, SceneObject& o) -> bool {
        const size_t mark = build.placed.size();
        if (&o != &root) build.placed.emplace_back(&o, uint32_t(o.transformVersion()));
        bool found = false;
        for (auto& comp : o.components()) {
            Collider* c = isCollider(comp.get());
            if (!c || c->proxy_ < 0) continue;
            found = true;
            const uint8_t volume = proxies[size_t(c->proxy_)].volume;
            Build::Part& part =
                build.parts.emplace_back(Build::Part{c, volume, c->isTrigger, c->center, Vec3(0)});
            if (volume == kBox)
                part.size = static_cast<const BoxCollider*>(c)->size;
            else if (volume == kSphere)
                part.size.x = static_cast<const SphereCollider*>(c)->radius;
            else
                keep = false;
            if (c->isTrigger) continue;
            ColliderShape s = c->WorldShape();
            if (!Solvable(c, s)) continue;
            ColliderShape l = s;
            Vec3 center = inv * (s.center - origin);
            l.center = Vec3(round(center.x), round(center.y), round(center.z));
            for (int k = 0; k < 3; ++k) {
                Vec3 a = inv * s.axis[k];
                l.axis[k] = glm::normalize(Vec3(round(a.x), round(a.y), round(a.z)));
            }
            l.half = Vec3(round(s.half.x), round(s.half.y), round(s.half.z));
            l.radius = round(s.radius);
            mix(int64_t(s.kind));
            out.push_back(l);
        }
        for (SceneObject* child : o.children()) {
            if (!child->ActiveInHierarchy()) continue;
            // A child with a body of its own moves on its own.
            if (RegisteredBody(child, [](const Rigidbody* r) { return r->index_; }) != b) continue;
            found = self(self, *child) || found;
        }
        // A wheel spinning with nothing to collide is no change of the shapes.
        if (!found) build.placed.resize(mark);
        return found;
    };
    visit(visit, root);
    build.known = keep;
    build.colliders = colliderGeneration;
    build.bodies = bodyGeneration;
    build.reparents = world.reparentCount();
    build.scale = root.lossyScale();
}

void PhysicsWorld::Impl::Integrate(Rigidbody* b, float dt) {
    Vec3 accel = b->useGravity ? gravity : Vec3(0);
    if (b->pendingForce_ != Vec3(0)) {
        if (b->mass > 0 && std::isfinite(b->mass))
            accel += b->pendingForce_ / b->mass;
        else
            Log::Warning(fmt::format("Rigidbody on \"{}\" has mass {}; its forces are ignored",
                                     b->gameObject().Path(), b->mass));
        b->pendingForce_ = Vec3(0);
    }
    Vec3 v = b->velocity + accel * dt;
    if (b->drag > 0) v *= std::max(0.0f, 1.0f - b->drag * dt);
    if (!Finite(v)) {
        Log::Warning(
            fmt::format("Rigidbody on \"{}\" has a velocity that is not a number; it is stopped",
                        b->gameObject().Path()));
        v = Vec3(0);
    }
    b->velocity = v;
    SceneObject& o = b->gameObject();
    if (v != Vec3(0)) o.SetPosition(o.position() + v * dt);

    if (b->freezeRotation) return;
    Vec3 w = b->angularVelocity;
    if (b->angularDrag > 0) w *= std::max(0.0f, 1.0f - b->angularDrag * dt);
    if (!Finite(w)) w = Vec3(0);
    b->angularVelocity = w;
    float speed = glm::length(w);
    if (speed > 1e-9f) o.SetRotation(glm::angleAxis(speed * dt, w / speed) * o.rotation());
}

namespace {

// How far apart two solved bodies may rest and still be in contact.
constexpr float kContactSlop = 0.01f;  // each side
ColliderShape Grown(ColliderShape s) {
    s.half += Vec3(kContactSlop);
    s.radius += kContactSlop;
    return s;
}

}  // namespace

bool PhysicsWorld::Impl::VolumeChanged(size_t i) const {
    const Collider* c = proxies[i].collider;
    const Source& src = sources[i];
    if (c->isTrigger != bool(kindOf[i] & kTrigger) || !SameBits(c->center, src.center)) return true;
    if (proxies[i].volume == kBox)
        return !SameBits(static_cast<const BoxCollider*>(c)->size, src.size);
    return std::memcmp(&static_cast<const SphereCollider*>(c)->radius, &src.size.x,
                       sizeof(float)) != 0;
}

// The shape, box and flags of a changed proxy, from its object as it is now.
void PhysicsWorld::Impl::Reshape(int index, bool lookUpBody) {
    size_t i = size_t(index);
    Proxy& p = proxies[i];
    Source& src = sources[i];
    Collider* c = p.collider;
    const SceneObject& o = *objectOf[i];
    if (lookUpBody || !(kindOf[i] & kShaped)) {
        bodyOf[i] = RegisteredBody(&o, [](const Rigidbody* b) { return b->index_; });
        // Colliders of one body, or of none, never pair.
        broad.SetGroup(index, uint64_t(reinterpret_cast<uintptr_t>(bodyOf[i])));
    }
    const bool trigger = c->isTrigger;
    src.center = c->center;

    ColliderShape& shape = shapes[i];
    const WorldPose pose = PoseOf(o);
    BroadPhase::Box box;
    if (p.volume == kBox) {
        src.size = static_cast<const BoxCollider*>(c)->size;
        BoxShapeAt(pose, src.center, src.size, shape, box.min, box.max);
    } else {
        if (p.volume == kSphere) src.size.x = static_cast<const SphereCollider*>(c)->radius;
        shape = c->ShapeAt(pose);
        shape.Bounds(box.min, box.max);
    }
    Rigidbody* body = bodyOf[i];
    bool dynamic = body && !body->isKinematic && !trigger;
    kindOf[i] = uint8_t(kShaped | (trigger ? kTrigger : 0) | (dynamic ? kDynamic : 0));
    if (dynamic && Finite(box.min) && Finite(box.max)) {
        // Its box reaches as far as it may get in a step, so that what it could hit in the
        // next one is found now; the narrow phase still tests the true shape.
        Vec3 v = Finite(body->velocity) ? body->velocity : Vec3(0);
        float reach = 0.5f + 2.0f * glm::length(v) * stepDt;
        float ground = solver.groundHeight;
        float lowest = box.min.y;
        if (lowest < ground + reach &&
            (body->useGravity || lowest < ground - 1e-3f || v.y < 0 || body->driveStep_ >= steps))
            body->near_ = true;
        box.min -= Vec3(reach);
        box.max += Vec3(reach);
    }
    if (!Finite(box.min) || !Finite(box.max)) {
        // The broad phase leaves non-finite boxes out; say so once per collider.
        if (!p.warnedBadPose)
            Log::Warning(fmt::format(
                "Collider on \"{}\" has a placement that is not a number; it is left out of "
                "physics",
                o.Path()));
        p.warnedBadPose = true;
    }
    held[i] = 0;
    reachOf[i] = Reach();  // its volume may have been written
    broad.Set(index, box);
}

namespace {

// How far past its bounds the grid holds a moving box, so that it is set again only every
// few steps.
constexpr float kHoldRoom = 0.5f;

bool Inside(const BroadPhase::Box& a, const BroadPhase::Box& b) {
    return (a.min.x >= b.min.x) & (a.min.y >= b.min.y) & (a.min.z >= b.min.z) &
           (a.max.x <= b.max.x) & (a.max.y <= b.max.y) & (a.max.z <= b.max.z);
}

}  // namespace

// A moved box that is neither dynamic nor written to: only its bounds are taken now, from
// its object's position and, while the object's turn and scale are the same, the offset
// and reach kept from them; the grid holds it in a box with room around its bounds, set
// again only when it leaves it. Its shape is taken when a pair's bounds meet (TakeShape):
// most moving boxes meet nothing.
bool PhysicsWorld::Impl::Hold(size_t i) {
    if (VolumeChanged(i)) return false;
    const SceneObject& o = *objectOf[i];
    const SceneObject* up = o.parent();
    const bool leaf = up && o.childCount() == 0;
    const SceneObject& from = leaf ? *up : o;
    const Quat turn = from.rotation();
    const Vec3 scale = from.lossyScale();
    const uint32_t version = leaf ? o.transformVersion() & 0x7fffffffu : 0;
    Reach& r = reachOf[i];
    // Compared as numbers: zeros of either sign give the same bounds.
    if (!((leaf == r.leaf) & (turn == r.turn) & (scale == r.scale) & (version == r.version))) {
        const Quat q = o.rotation();
        if (!std::isfinite(q.x + q.y + q.z + q.w)) return false;  // said where it is shaped
        BoxReachAt(q, o.lossyScale(), sources[i].center, sources[i].size, r.offset, r.half);
        r.turn = turn;
        r.scale = scale;
        r.version = version;
        r.leaf = leaf;
    }
    const BroadPhase::Box box = HeldBounds(i);
    if (!Finite(box.min) || !Finite(box.max)) return false;
    held[i] = kHeld;
    if (!Inside(box, broad.box(int(i))))
        broad.Set(int(i), {box.min - Vec3(kHoldRoom), box.max + Vec3(kHoldRoom)});
    return true;
}

BroadPhase::Box PhysicsWorld::Impl::HeldBounds(size_t i) const {
    const Reach& r = reachOf[i];
    const Vec3 c = objectOf[i]->position() + r.offset;
    return {c - r.half, c + r.half};
}

BroadPhase::Box PhysicsWorld::Impl::BoundsOf(size_t i) const {
    return held[i] ? HeldBounds(i) : broad.box(int(i));
}

void PhysicsWorld::Impl::TakeShape(size_t i) {
    const Source& src = sources[i];
    BroadPhase::Box box;
    BoxShapeAt(PoseOf(*objectOf[i]), src.center, src.size, shapes[i], box.min, box.max);
    held[i] = kHeldShaped;
}

void PhysicsWorld::Impl::Refresh() {
    if (++refreshes == 0) {  // wrapped: old marks could read as this refresh's
        std::fill(listedAt.begin(), listedAt.end(), 0u);
        refreshes = 1;
    }
    changed.clear();
    ReserveFor(changed, proxies.size());
    bool rebody = bodyGeneration != bodiesSeen;
    bodiesSeen = bodyGeneration;
    for (Rigidbody* b : bodies)
        if (b->kinematicSeen_ != b->isKinematic) {
            b->kinematicSeen_ = b->isKinematic;
            rebody = true;
        }
    // A body depends on the objects above a collider, which change only by re-parenting:
    // a re-parented object and all under it are in the moved list.
    const bool reparented = world.reparentCount() != reparentsSeen;
    reparentsSeen = world.reparentCount();
    const uint32_t now = refreshes;
    size_t n = proxies.size();
    if (rebody) {
        for (size_t i = 0; i < n; ++i) {
            listedAt[i] = now;
            changed.push_back(int(i));
        }
        world.TakeMoved(kMovedForPhysics, [](SceneObject&, uint32_t) {});
    } else {
        // Moved boxes are held while their objects are at hand (the list has just read
        // them); the rest are listed in proxy order below, for the shape loop to walk as the
        // colliders and objects were made (and sit on the heap).
        world.TakeMoved(kMovedForPhysics, [this, now, reparented](SceneObject&, uint32_t slot) {
            if (slot >= firstOnSlot.size()) return;
            for (int32_t i = firstOnSlot[slot]; i >= 0; i = proxies[size_t(i)].nextOnObject) {
                const size_t p = size_t(i);
                listedAt[p] = now;
                if (reparented || !(kindOf[p] & kShaped) || proxies[p].volume != kBox ||
                    (kindOf[p] & kDynamic) || !Hold(p))
                    held[p] = 0;  // shaped whole below
            }
        });
        for (size_t i = 0; i < n; ++i) {
            // Colliders are scattered on the heap: ask for the next ones early, both lines
            // of what VolumeChanged reads (a box's size lies past its centre's line).
            if (i + 8 < n) {
                const Proxy& ahead = proxies[i + 8];
                __builtin_prefetch(&ahead.collider->center);
                if (ahead.volume == kBox)
                    __builtin_prefetch(&static_cast<const BoxCollider*>(ahead.collider)->size);
            }
            if (listedAt[i] == now) {
                changed.push_back(int(i));
            } else if ((kindOf[i] & kDynamic) || !(kindOf[i] & kShaped) ||
                       proxies[i].volume == kOtherVolume || VolumeChanged(i)) {
                listedAt[i] = now;
                held[i] = 0;
                changed.push_back(int(i));
            }
        }
    }
    shaping.clear();
    for (int i : changed)
        if (rebody || held[size_t(i)] == 0) shaping.push_back(i);
    const size_t count = shaping.size();
    for (size_t k = 0; k < count; ++k) {
        // Colliders and objects are scattered on the heap: ask for the next ones early.
        if (k + 8 < count) {
            size_t ahead = size_t(shaping[k + 8]);
            __builtin_prefetch(proxies[ahead].collider);
            __builtin_prefetch(&sources[ahead]);
            broad.Prefetch(int(ahead));
            objectOf[ahead]->PrefetchTransform();
        }
        if (k + 4 < count)
            if (const SceneObject* up = objectOf[size_t(shaping[k + 4])]->parent())
                up->PrefetchTransform();
        Reshape(shaping[k], rebody || reparented);
    }
}

void PhysicsWorld::Impl::FindPairs() {
    found.clear();
    broad.ForEachPairOf(changed, [&](int i, int j) {
        Rigidbody* bi = bodyOf[size_t(i)];
        Rigidbody* bj = bodyOf[size_t(j)];
        if (bi == bj) return;  // both static, or parts of one body
        // The grid holds moving boxes with room: their true bounds decide.
        if (!BroadPhase::Overlap(BoundsOf(size_t(i)), BoundsOf(size_t(j)))) return;
        if (held[size_t(i)] == kHeld) TakeShape(size_t(i));
        if (held[size_t(j)] == kHeld) TakeShape(size_t(j));
        const Proxy& pi = proxies[size_t(i)];
        const Proxy& pj = proxies[size_t(j)];
        const uint8_t ki = kindOf[size_t(i)], kj = kindOf[size_t(j)];
        bool di = ki & kDynamic, dj = kj & kDynamic;
        bool trigger = (ki | kj) & kTrigger;
        if ((di || dj) && !trigger) {
            // Within a step's reach of something solid: the solver takes it next step.
            if (di)
                bi->near_ = true;
            else
                nearFixed.push_back({pi.serial, pi.collider, bi != nullptr});
            if (dj)
                bj->near_ = true;
            else
                nearFixed.push_back({pj.serial, pj.collider, bj != nullptr});
            // A resolved contact rests a hair apart: within the solver's slop it holds.
            if (!ShapesOverlap(Grown(shapes[size_t(i)]), Grown(shapes[size_t(j)]))) return;
        } else if (!ShapesOverlap(shapes[size_t(i)], shapes[size_t(j)])) {
            return;
        }
        if (pi.serial < pj.serial)
            found.push_back({PairKey(pi.serial, pj.serial), i, j, trigger});
        else
            found.push_back({PairKey(pi.serial, pj.serial), j, i, trigger});
    });
    std::sort(found.begin(), found.end(),
              [](const Found& x, const Found& y) { return x.key < y.key; });
    // Contacts between two unchanged proxies hold as they were: their pairs are not looked
    // up again. Contacts are kept by key, so these come sorted.
    const uint32_t now = refreshes;
    size_t fresh = found.size();
    for (const Contact& k : contacts)
        if (listedAt[size_t(k.pa)] != now && listedAt[size_t(k.pb)] != now)
            found.push_back({k.key, k.pa, k.pb, k.trigger});
    std::inplace_merge(found.begin(), found.begin() + std::ptrdiff_t(fresh), found.end(),
                       [](const Found& x, const Found& y) { return x.key < y.key; });
}

void PhysicsWorld::Impl::DiffContacts() {
    next.clear();
    size_t i = 0, j = 0;
    auto exitOf = [&](const Contact& k) {
        proxies[size_t(k.a->proxy_)].contacts--;
        proxies[size_t(k.b->proxy_)].contacts--;
        if (!k.entered) return;
        PushEvent(k.trigger ? EventKind::TriggerExit : EventKind::CollisionExit, k.key, false, k.a,
                  k.b, bodyOf[size_t(k.a->proxy_)], bodyOf[size_t(k.b->proxy_)]);
    };
    auto enterOf = [&](const Found& f) {
        Collider* a = proxies[size_t(f.a)].collider;
        Collider* b = proxies[size_t(f.b)].collider;
        proxies[size_t(f.a)].contacts++;
        proxies[size_t(f.b)].contacts++;
        next.push_back({f.key, a, b, f.trigger, false, f.a, f.b});
        PushEvent(f.trigger ? EventKind::TriggerEnter : EventKind::CollisionEnter, f.key, true, a,
                  b, bodyOf[size_t(f.a)], bodyOf[size_t(f.b)]);
    };
    while (i < contacts.size() || j < found.size()) {
        if (j == found.size() || (i < contacts.size() && contacts[i].key < found[j].key)) {
            exitOf(contacts[i++]);
        } else if (i == contacts.size() || found[j].key < contacts[i].key) {
            enterOf(found[j++]);
        } else {
            const Contact& k = contacts[i++];
            const Found& f = found[j++];
            if (k.trigger != f.trigger) {  // isTrigger changed while touching
                exitOf(k);
                enterOf(f);
            } else {
                next.push_back(k);
                if (k.trigger)
                    PushEvent(EventKind::TriggerStay, k.key, true, k.a, k.b, bodyOf[size_t(f.a)],
                              bodyOf[size_t(f.b)]);
            }
        }
    }
    contacts.swap(next);
}

// --- [SECTION] delivery -------------------------------------------------------------------

void PhysicsWorld::Impl::Deliver() {
    if (delivering) return;  // the running loop picks new events up
    delivering = true;
    struct Reset {
        Impl& m;
        ~Reset() {
            m.events.clear();
            m.delivering = false;
        }
    } reset{*this};
    for (size_t i = 0; i < events.size(); ++i) {
        Event e = events[i];  // hooks may add events, which moves the vector
        DeliverOne(e);
    }
}

void PhysicsWorld::Impl::DeliverOne(const Event& e) {
    auto* a = static_cast<Collider*>(e.a.get());
    auto* b = static_cast<Collider*>(e.b.get());
    if (!a || !b) return;
    if (e.mustBeOpen) {
        Contact* k = FindContact(e.key);
        if (!k || k->a != a || k->b != b) return;
        k->entered = true;
    }
    auto* ra = static_cast<Rigidbody*>(e.bodyA.get());
    auto* rb = static_cast<Rigidbody*>(e.bodyB.get());
    SceneObject* objA = &a->gameObject();
    SceneObject* objB = &b->gameObject();
    SceneObject* bodyObjA = ra ? &ra->gameObject() : nullptr;
    SceneObject* bodyObjB = rb ? &rb->gameObject() : nullptr;

    bool collision = e.kind == EventKind::CollisionEnter || e.kind == EventKind::CollisionExit;
    Collision forA, forB;
    if (collision) {
        Vec3 va = ra ? ra->velocity : Vec3(0);
        Vec3 vb = rb ? rb->velocity : Vec3(0);
        forA = {b, objB, rb, vb - va};
        forB = {a, objA, ra, va - vb};
    }
    SceneObject* doneA[2] = {objA, bodyObjA};
    DeliverSide(objA, bodyObjA, nullptr, 0, e.kind, *b, collision ? &forA : nullptr);
    DeliverSide(objB, bodyObjB, doneA, 2, e.kind, *a, collision ? &forB : nullptr);
}

void PhysicsWorld::Impl::DeliverSide(SceneObject* obj, SceneObject* bodyObj,
                                     SceneObject* const* skip, int nskip, EventKind kind,
                                     Collider& other, const Collision* col) {
    uint32_t mask = 0;
    switch (kind) {
        case EventKind::TriggerEnter:
            mask = kHookTriggerEnter;
            break;
        case EventKind::TriggerStay:
            mask = kHookTriggerStay;
            break;
        case EventKind::TriggerExit:
            mask = kHookTriggerExit;
            break;
        case EventKind::CollisionEnter:
            mask = kHookCollisionEnter;
            break;
        case EventKind::CollisionExit:
            mask = kHookCollisionExit;
            break;
    }
    SceneObject* targets[2] = {obj, bodyObj != obj ? bodyObj : nullptr};
    ComponentRef otherRef(&other);
    for (SceneObject* t : targets) {
        if (!t) continue;
        bool dup = false;
        for (int s = 0; s < nskip; ++s)
            dup = dup || skip[s] == t;
        if (dup || t->IsDestroyed() || !t->ActiveInHierarchy()) continue;
        // Handles first: a hook may add components to this object or switch it off.
        receivers.clear();
        for (auto& c : t->components())
            if ((c->type().hooks() & mask) && c->IsActiveAndEnabled())
                receivers.emplace_back(c.get());
        size_t count = receivers.size();
        for (size_t r = 0; r < count; ++r) {
            Component* c = receivers[r].get();
            if (!c || !c->IsActiveAndEnabled() || !t->ActiveInHierarchy()) continue;
            auto* arg = static_cast<Collider*>(otherRef.get());
            if (!arg) return;
            switch (kind) {
                case EventKind::TriggerEnter:
                    c->OnTriggerEnter(*arg);
                    break;
                case EventKind::TriggerStay:
                    c->OnTriggerStay(*arg);
                    break;
                case EventKind::TriggerExit:
                    c->OnTriggerExit(*arg);
                    break;
                case EventKind::CollisionEnter:
                    c->OnCollisionEnter(*col);
                    break;
                case EventKind::CollisionExit:
                    c->OnCollisionExit(*col);
                    break;
            }
        }
    }
}

}  // namespace kerb
