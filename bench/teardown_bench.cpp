// Tearing down a world of many root objects, each with a component that has a destroy
// hook: the time per root at 1,000 and at 100,000 roots, measured in turn in one run, so
// that their ratio shows whether the teardown grows with the count alone. The peer frees
// the same number of plain heap objects with a virtual destructor, front to back: the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace kerb {
namespace {

int g_destroyed = 0;

struct Leaving : Component {
    void OnDestroy() override { ++g_destroyed; }
};

struct Plain {
    virtual ~Plain() { ++g_destroyed; }
};

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;

// Nanoseconds per root for one teardown of `roots`.
double Teardown(int roots) {
    auto world = std::make_unique<World>();
    for (int i = 0; i < roots; ++i)
        world->CreateObject("Root")->AddComponent<Leaving>();
    auto t0 = Clock::now();
    world.reset();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / roots;
}

double PlainTeardown(int count) {
    std::vector<std::unique_ptr<Plain>> objects;
    for (int i = 0; i < count; ++i)
        objects.push_back(std::make_unique<Plain>());
    auto t0 = Clock::now();
    for (auto& o : objects)
        o.reset();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / count;
}

void BM_WorldTeardown(benchmark::State& state) {
    Log::SetEcho(false);
    constexpr int kFew = 1000, kMany = 100000;
    std::vector<double> few, many, peer;
    for (auto _ : state) {
        g_destroyed = 0;
        // A thousand-root world several times, so that its median stands on enough runs.
        for (int k = 0; k < 5; ++k)
            few.push_back(Teardown(kFew));
        double perRoot = Teardown(kMany);
        many.push_back(perRoot);
        peer.push_back(PlainTeardown(kMany));
        state.SetIterationTime(perRoot * kMany * 1e-9);
        if (g_destroyed != 5 * kFew + 2 * kMany) state.SkipWithError("a destroy hook was missed");
    }
    state.counters["ns_per_root_1k"] = Median(few);
    state.counters["ns_per_root_100k"] = Median(many);
    state.counters["growth"] = Median(many) / Median(few);
    state.counters["peer_ns"] = Median(peer);
    state.counters["vs_peer"] = Median(many) / Median(peer);
}
BENCHMARK(BM_WorldTeardown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace kerb
