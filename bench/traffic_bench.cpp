// Traffic on its loops and nothing else: cars with a path mover each, four to a loop of
// eight waypoint objects (the city's traffic), one World::Step(1/60) an iteration. The peer
// is the same traffic given the same loops as fixed points, so that nothing in the scene is
// read: the floor for following waypoint objects. The figure to read is their ratio. The cars carry a body and two wheels as children, as the
// city's do, since moving a car marks its children's placements stale.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/vehicle/path_mover.h"

namespace kerb {
namespace {

constexpr int kLoopPoints = 8;
constexpr int kCarsPerLoop = 4;
constexpr float kLoopSide = 160, kPitch = 320;

std::unique_ptr<World> TrafficWorld(int cars, bool fixedPoints) {
    Log::SetEcho(false);
    auto world = std::make_unique<World>();
    SceneObject* traffic = world->CreateObject("Traffic");
    int loops = (cars + kCarsPerLoop - 1) / kCarsPerLoop;
    int side = 1;
    while (side * side < loops)
        ++side;
    for (int loop = 0; loop < loops; ++loop) {
        Vec3 origin(float(loop % side) * kPitch, 0, float(loop / side) * kPitch);
        SceneObject* path = world->CreateObject(fmt::format("Loop{}", loop), traffic);
        const float s = kLoopSide, m = kLoopSide / 2;
        const Vec2 corners[kLoopPoints] = {{0, 0}, {m, 0}, {s, 0}, {s, m},
                                           {s, s}, {m, s}, {0, s}, {0, m}};
        std::vector<SceneObject*> points;
        for (const Vec2& c : corners) {
            points.push_back(world->CreateObject("W", path));
            points.back()->SetPosition(origin + Vec3(c.x, 0, c.y));
        }
        for (int k = 0; k < kCarsPerLoop && loop * kCarsPerLoop + k < cars; ++k) {
            SceneObject* car = world->CreateObject("Car", traffic);
            car->SetActive(false);
            SceneObject* body = world->CreateObject("Body", car);
            world->CreateObject("FrontWheels", body);
            world->CreateObject("RearWheels", body);
            auto* mover = car->AddComponent<PathMover>();
            int first = k * kLoopPoints / kCarsPerLoop;
            for (int i = 0; i < kLoopPoints; ++i) {
                SceneObject* w = points[size_t((first + i) % kLoopPoints)];
                if (fixedPoints)
                    mover->points.push_back(w->position());
                else
                    mover->waypoints.emplace_back(w);
            }
            mover->speed = 6.0f + float(loop % 5);
            car->SetActive(true);
        }
    }
    for (int i = 0; i < 60; ++i)
        world->Step(1.0f / 60.0f);
    return world;
}

// Per car and frame. Both worlds step in turn, each frame timed on its own, so that the two
// see the same machine.
void BM_TrafficLoops(benchmark::State& state) {
    int cars = int(state.range(0));
    std::unique_ptr<World> objects = TrafficWorld(cars, false), fixed = TrafficWorld(cars, true);
    std::vector<double> ns, peer;
    auto step = [&](World& w) {
        auto t0 = std::chrono::steady_clock::now();
        w.Step(1.0f / 60.0f);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        double s = step(*objects);
        state.SetIterationTime(s);
        ns.push_back(s * 1e9 / cars);
        peer.push_back(step(*fixed) * 1e9 / cars);
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    double mine = median(ns), theirs = median(peer);
    state.counters["ns_per_car"] = mine;
    state.counters["peer_ns"] = theirs;
    state.counters["vs_peer"] = theirs > 0 ? mine / theirs : 0;
}
BENCHMARK(BM_TrafficLoops)
    ->ArgName("cars")
    ->Arg(1000)
    ->Arg(4000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

}  // namespace
}  // namespace kerb
