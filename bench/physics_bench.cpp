// Cost of one physics step over a city's worth of colliders: four in five are moving cars (a
// body on the car, its box collider on a child, as the cars are built), one in five a static
// trigger box with a component that hears enters and exits. They are spread at the same
// density whatever their number, so a step should grow with n (log n at most), not with n^2.
// The peer is Bullet's collision world on the same boxes, moved the same way: a dynamic AABB
// tree broad phase, box-box narrow phase, static triggers never tested against each other.
// It runs first; `vs_bullet` is our step's time over Bullet's at the same size, in this run.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/bullet_mirror.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace kerb {
namespace {

constexpr float kDt = 0.02f;
constexpr float kMetresPerCollider = 64.0f;  // ground area per collider: a busy city block
constexpr int kTurnEvery = 100;              // steps before the cars turn back, to stay in town

std::map<int64_t, double>& BulletNs() {
    static std::map<int64_t, double> ns;
    return ns;
}

struct Listener : Component {
    int heard = 0;
    void OnTriggerEnter(Collider&) override { ++heard; }
    void OnTriggerExit(Collider&) override { ++heard; }
};

// Where each collider of a city of `total` stands: cars first, with their heading and speed.
struct Placement {
    Vec3 position;
    float heading = 0, speed = 0;
    bool car = false;
};
std::vector<Placement> Placements(int total) {
    std::mt19937 rng(1234);
    float side = std::sqrt(float(total) * kMetresPerCollider);
    std::uniform_real_distribution<float> where(0, side), heading(0, 360), speed(5, 15);
    int moving = total * 4 / 5;
    std::vector<Placement> out;
    for (int i = 0; i < total; ++i) {
        Placement p;
        p.position = Vec3(where(rng), 0, where(rng));
        p.car = i < moving;
        if (p.car) {
            p.heading = heading(rng);
            p.speed = speed(rng);
        }
        out.push_back(p);
    }
    return out;
}

const Vec3 kCarOffset(0, 0.75f, 0);
const Vec3 kCarSize(2, 1.5f, 4);
const Vec3 kTriggerSize(6, 4, 6);

class City {
  public:
    // `dynamic`: the cars are dynamic bodies that physics moves and that push each other
    // apart; otherwise they are kinematic, moved by the bench as path movers move traffic
    // (and as the Bullet peer moves its cars), and physics only reports their contacts.
    explicit City(int total, bool dynamic = false) : dynamic_(dynamic) {
        Log::SetEcho(false);
        for (const Placement& p : Placements(total)) {
            if (p.car) {
                auto* car = world_.CreateObject("Car");
                car->SetPosition(p.position);
                car->SetRotation(AngleAxis(p.heading, kUp));
                auto* body = car->AddComponent<Rigidbody>();
                body->velocity = car->forward() * p.speed;
                body->freezeRotation = true;
                body->isKinematic = !dynamic;
                bodies_.push_back(body);
                auto* shell = world_.CreateObject("Collider", car);
                shell->SetLocalPosition(kCarOffset);
                shell->AddComponent<BoxCollider>()->size = kCarSize;
            } else {
                auto* t = world_.CreateObject("Trigger");
                t->SetPosition(p.position);
                auto* c = t->AddComponent<BoxCollider>();
                c->isTrigger = true;
                c->size = kTriggerSize;
                t->AddComponent<Listener>();
            }
        }
        world_.physics().Step(kDt);  // first contacts
    }

    void Step() {
        if (!dynamic_)
            for (auto* b : bodies_) {
                SceneObject& o = b->gameObject();
                o.SetPosition(o.position() + b->velocity * kDt);
            }
        world_.physics().Step(kDt);
        if (++steps_ % kTurnEvery == 0)
            for (auto* b : bodies_)
                b->velocity = -b->velocity;
    }
    size_t contacts() const { return const_cast<World&>(world_).physics().contactCount(); }
    World& world() { return world_; }

  private:
    World world_;
    std::vector<Rigidbody*> bodies_;
    int steps_ = 0;
    bool dynamic_;
};

// The same city in Bullet's collision world. Cars are kinematic objects moved each step as
// ours are (position += velocity * dt, turning back every kTurnEvery steps); triggers are
// static objects without contact response, so that Bullet's broad phase never pairs two of
// them, as ours does not.
class BulletCity {
  public:
    explicit BulletCity(int total)
        : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &config_) {
        world_.setForceUpdateAllAabbs(false);  // static triggers keep their bounds
        carShape_ = std::make_unique<btBoxShape>(Bt(kCarSize * 0.5f));
        triggerShape_ = std::make_unique<btBoxShape>(Bt(kTriggerSize * 0.5f));
        for (const Placement& p : Placements(total)) {
            auto o = std::make_unique<btCollisionObject>();
            Quat q = AngleAxis(p.heading, kUp);
            if (p.car) {
                o->setCollisionShape(carShape_.get());
                o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
                o->setActivationState(DISABLE_DEACTIVATION);
                cars_.push_back({o.get(), p.position, q * kForward * p.speed, q});
                world_.addCollisionObject(o.get(), btBroadphaseProxy::KinematicFilter,
                                          btBroadphaseProxy::AllFilter);
            } else {
                o->setCollisionShape(triggerShape_.get());
                btTransform t;
                t.setIdentity();
                t.setOrigin(Bt(p.position));
                o->setWorldTransform(t);
                o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
                world_.addCollisionObject(
                    o.get(), btBroadphaseProxy::StaticFilter,
                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            }
            objects_.push_back(std::move(o));
        }
        Place();
        world_.performDiscreteCollisionDetection();
    }
    ~BulletCity() {
        for (auto& o : objects_)
            world_.removeCollisionObject(o.get());
    }
    void Step() {
        bool turn = ++steps_ % kTurnEvery == 0;
        for (Car& c : cars_) {
            c.position += c.velocity * kDt;
            if (turn) c.velocity = -c.velocity;
        }
        Place();
        world_.performDiscreteCollisionDetection();
    }
    // Pairs whose shapes touch, as ours counts contacts.
    size_t contacts() {
        size_t n = 0;
        for (int i = 0, m = dispatcher_.getNumManifolds(); i < m; ++i)
            n += dispatcher_.getManifoldByIndexInternal(i)->getNumContacts() > 0;
        return n;
    }

  private:
    struct Car {
        btCollisionObject* object;
        Vec3 position, velocity;
        Quat rotation;
    };
    static btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }
    void Place() {
        for (const Car& c : cars_) {
            btTransform t;
            t.setRotation(btQuaternion(c.rotation.x, c.rotation.y, c.rotation.z, c.rotation.w));
            t.setOrigin(Bt(c.position + c.rotation * kCarOffset));
            c.object->setWorldTransform(t);
        }
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_;
    std::unique_ptr<btBoxShape> carShape_, triggerShape_;
    std::vector<std::unique_ptr<btCollisionObject>> objects_;
    std::vector<Car> cars_;
    int steps_ = 0;
};

void BM_PhysicsStepBullet(benchmark::State& state) {
    BulletCity city(int(state.range(0)));
    auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    size_t contacts = 0;
    for (auto _ : state) {
        city.Step();
        contacts += city.contacts();
        ++n;
    }
    double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    BulletNs()[state.range(0)] = ns / double(n);
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(n * state.range(0));
    state.counters["contacts"] = double(contacts) / double(n);
}

void BM_PhysicsStep(benchmark::State& state) {
    City city(int(state.range(0)));
    auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    size_t contacts = 0;
    for (auto _ : state) {
        city.Step();
        contacts += city.contacts();
        ++n;
    }
    double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
        double(n);
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(n * state.range(0));
    state.counters["contacts"] = double(contacts) / double(n);
    auto peer = BulletNs().find(state.range(0));
    if (peer != BulletNs().end() && peer->second > 0)
        state.counters["vs_bullet"] = ns / peer->second;
}

// The cars as dynamic bodies that collide: our step (grid, events, Bullet solving the bodies
// near something) beside a Bullet dynamics world of the same colliders doing it all.
void BM_PhysicsStepSolvedBullet(benchmark::State& state) {
    City city(int(state.range(0)), true);
    bench::BulletMirror bullet(city.world());
    int steps = 0;
    for (auto _ : state) {
        bullet.Step(kDt);
        if (++steps % kTurnEvery == 0) bullet.ReverseDynamicVelocities();
    }
}
void BM_PhysicsStepSolved(benchmark::State& state) {
    City city(int(state.range(0)), true);
    for (auto _ : state)
        city.Step();
    state.counters["solved_bodies"] = double(city.world().physics().solvedBodyCount());
    state.counters["contacts"] = double(city.contacts());
}

void Sizes(benchmark::internal::Benchmark* b) {
    // 2,500 is the city's own load: 2,000 moving colliders and 500 triggers.
    for (int n : {500, 1000, 2000, 2500, 4000, 8000})
        b->Arg(n);
}

BENCHMARK(BM_PhysicsStepBullet)
    ->Apply(Sizes)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_PhysicsStep)
    ->Apply(Sizes)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_PhysicsStepSolvedBullet)->Arg(2500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepSolved)->Arg(2500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kerb
