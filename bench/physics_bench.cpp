// Cost of one physics step over a city's worth of colliders: four in five are moving cars (a
// body on the car, its box collider on a child, as the cars are built), one in five a static
// trigger box with a component that hears enters and exits. They are spread at the same
// density whatever their number, so a step should grow with n (log n at most), not with n^2.
// The calibration loop runs the same item count through a plain contiguous loop (integrate a
// position, make its bounds); `vs_calibration` is the step's time over that loop's time, as
// measured in this process, to compare machines.
#include <benchmark/benchmark.h>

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

std::map<int64_t, double>& CalibrationNs() {
    static std::map<int64_t, double> ns;
    return ns;
}

struct Listener : Component {
    int heard = 0;
    void OnTriggerEnter(Collider&) override { ++heard; }
    void OnTriggerExit(Collider&) override { ++heard; }
};

class City {
  public:
    // `kinematic`: the moving cars are moved by the bench, as path movers move traffic, and
    // physics only reports their contacts; otherwise they are dynamic bodies that physics
    // moves and that push each other apart.
    explicit City(int total, bool kinematic = false) : kinematic_(kinematic) {
        Log::SetEcho(false);
        std::mt19937 rng(1234);
        float side = std::sqrt(float(total) * kMetresPerCollider);
        std::uniform_real_distribution<float> where(0, side), heading(0, 360), speed(5, 15);
        int moving = total * 4 / 5;
        for (int i = 0; i < total; ++i) {
            Vec3 p(where(rng), 0, where(rng));
            if (i < moving) {
                auto* car = world_.CreateObject("Car");
                car->SetPosition(p);
                car->SetRotation(AngleAxis(heading(rng), kUp));
                auto* body = car->AddComponent<Rigidbody>();
                body->velocity = car->forward() * speed(rng);
                body->freezeRotation = true;
                body->isKinematic = kinematic;
                bodies_.push_back(body);
                auto* shell = world_.CreateObject("Collider", car);
                shell->SetLocalPosition(Vec3(0, 0.75f, 0));
                shell->AddComponent<BoxCollider>()->size = Vec3(2, 1.5f, 4);
            } else {
                auto* t = world_.CreateObject("Trigger");
                t->SetPosition(p);
                auto* c = t->AddComponent<BoxCollider>();
                c->isTrigger = true;
                c->size = Vec3(6, 4, 6);
                t->AddComponent<Listener>();
            }
        }
        world_.physics().Step(kDt);  // first contacts
    }

    void Step() {
        if (kinematic_)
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
    const std::vector<Rigidbody*>& bodies() const { return bodies_; }

  private:
    World world_;
    std::vector<Rigidbody*> bodies_;
    int steps_ = 0;
    bool kinematic_;
};

void BM_PhysicsCalibrationLoop(benchmark::State& state) {
    struct Item {
        Vec3 pos, vel, min, max;
    };
    std::vector<Item> items(size_t(state.range(0)));
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-1, 1);
    for (auto& it : items) {
        it.pos = Vec3(u(rng), 0, u(rng)) * 100.0f;
        it.vel = Vec3(u(rng), 0, u(rng)) * 10.0f;
    }
    const Vec3 half(1, 0.75f, 2);
    auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        for (auto& it : items) {
            it.pos += it.vel * kDt;
            it.min = it.pos - half;
            it.max = it.pos + half;
        }
        benchmark::DoNotOptimize(items.data());
        benchmark::ClobberMemory();
        ++n;
    }
    double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    CalibrationNs()[state.range(0)] = ns / double(n);
    state.SetItemsProcessed(n * state.range(0));
}

void BM_PhysicsStep(benchmark::State& state) {
    City city(int(state.range(0)), state.range(1) != 0);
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
    state.counters["solved_bodies"] = double(city.world().physics().solvedBodyCount());
    auto cal = CalibrationNs().find(state.range(0));
    if (cal != CalibrationNs().end() && cal->second > 0)
        state.counters["vs_calibration"] = ns / cal->second;
}

// The same city on Bullet alone, built from the same colliders at the same start: Bullet's
// own broad phase, narrow phase and solver for everything, the manifolds walked for events.
void BM_PhysicsStepOnBullet(benchmark::State& state) {
    City city(int(state.range(0)), state.range(1) != 0);
    bench::BulletMirror bullet(city.world());
    int steps = 0;
    size_t touching = 0;
    int64_t n = 0;
    for (auto _ : state) {
        if (state.range(1))  // the bench moves the kinematic cars, as for ours
            for (auto* b : city.bodies()) {
                SceneObject& o = b->gameObject();
                o.SetPosition(o.position() + b->velocity * kDt);
            }
        touching += bullet.Step(kDt);
        if (++steps % kTurnEvery == 0) {
            bullet.ReverseDynamicVelocities();
            for (auto* b : city.bodies())
                b->velocity = -b->velocity;
        }
        ++n;
    }
    state.SetItemsProcessed(n * state.range(0));
    state.counters["touching"] = double(touching) / double(n);
}

void Sizes(benchmark::internal::Benchmark* b) {
    // 2,500 is the city's own load: 2,000 moving colliders and 500 triggers. The second
    // argument: 0 dynamic cars, 1 kinematic ones.
    for (int kinematic : {0, 1})
        for (int n : {500, 1000, 2000, 2500, 4000, 8000})
            b->Args({n, kinematic});
}

BENCHMARK(BM_PhysicsCalibrationLoop)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepOnBullet)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep)
    ->Apply(Sizes)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
}  // namespace kerb
