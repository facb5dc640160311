// The visibility pass over a wide, mostly still scene: renderers scattered over 6 km by
// 6 km, a few hundred of them moving every frame and the camera driving on, with the city
// camera's reach of 1,000 m. Beside it, in the same run, the plain pass on a world built the same
// way: every renderer's object's position read and tested against the camera. The two worlds get
// the same moves each frame. `vs_peer` = median_us / peer_median_us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

namespace kerb {
namespace {

constexpr float kReach = 1000.0f;  // the city camera's

struct WideScene {
    World world;
    SceneObject* camera = nullptr;
    std::vector<SceneObject*> movers;

    WideScene(int renderers, int moving) {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> ground(-3000, 3000);
        camera = world.CreateObject("Camera");
        camera->AddComponent<Camera>()->farClipPlane = kReach;
        const int every = std::max(1, renderers / std::max(1, moving));
        for (int i = 0; i < renderers; ++i) {
            SceneObject* o = world.CreateObject("Thing");
            o->SetPosition(Vec3(ground(rng), 0, ground(rng)));
            o->AddComponent<Renderer>();
            if (i % every == 0 && int(movers.size()) < moving) movers.push_back(o);
        }
    }
    // A frame's moves: the camera 0.4 m along its road, the movers 0.2 m, turning back
    // every 1,000 frames so that they stay where they were scattered.
    void Move(int frame) {
        camera->SetPosition(Vec3(-2000 + 0.4f * float(frame % 10000), 1.5f, 100));
        float way = (frame / 1000) % 2 ? -1.0f : 1.0f;
        for (SceneObject* m : movers)
            m->SetPosition(m->position() + Vec3(0.2f * way, 0, 0.1f * way));
    }
};

// The plain pass: each renderer read from its object, in the order they were switched on.
size_t PlainPass(WideScene& s, std::vector<uint8_t>& seen) {
    const Vec3 eye = s.camera->position();
    const std::vector<Renderer*>& list = s.world.render().renderers();
    seen.resize(list.size());
    size_t changed = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        bool now = glm::distance(list[i]->gameObject().position(), eye) <= kReach;
        changed += now != bool(seen[i]);
        seen[i] = now;
    }
    return changed;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_VisibilityWideScene(benchmark::State& state) {
    Log::SetEcho(false);
    const int renderers = int(state.range(0)), moving = int(state.range(1));
    WideScene ours(renderers, moving), plain(renderers, moving);
    ours.world.Step(1.0f / 60.0f);
    std::vector<uint8_t> seen;
    PlainPass(plain, seen);
    std::vector<double> us, peerUs;
    size_t peerChanges = 0, moved = 0;
    int frame = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        ours.Move(frame);
        plain.Move(frame);
        ++frame;
        auto t0 = Clock::now();
        ours.world.render().UpdateVisibility();
        auto t1 = Clock::now();
        peerChanges += PlainPass(plain, seen);
        auto t2 = Clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        us.push_back(s * 1e6);
        peerUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        moved += ours.world.render().refreshedCount();
    }
    // Both passes must see the same: the renderers seen at the end, counted alike.
    size_t visible = 0, peerVisible = 0;
    for (Renderer* r : ours.world.render().renderers())
        visible += r->isVisible();
    for (uint8_t v : seen)
        peerVisible += v;
    if (visible != peerVisible) state.SkipWithError("the two passes disagree");
    state.counters["median_us"] = Median(us);
    state.counters["peer_median_us"] = Median(peerUs);
    state.counters["vs_peer"] = Median(us) / std::max(Median(peerUs), 1e-9);
    state.counters["visible"] = double(visible);
    state.counters["moved_per_pass"] = us.empty() ? 0 : double(moved) / double(us.size());
    state.counters["peer_changes_per_pass"] =
        us.empty() ? 0 : double(peerChanges) / double(us.size());
}
BENCHMARK(BM_VisibilityWideScene)
    ->ArgNames({"renderers", "moving"})
    ->Args({20000, 300})
    ->Args({100000, 300})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

// The heap a world of 100,000 objects takes, each with a renderer with one material or
// bare, in a process of its own.
constexpr int kMemoryObjects = 100000;
std::optional<bench::Figures> RendererWorldMemory(int64_t renderers, std::string*) {
    Log::SetEcho(false);
    double h0 = bench::HeapBytes();
    auto w = std::make_unique<World>();
    Material* paint = w->assets().Add<Material>("Paint");
    for (int i = 0; i < kMemoryObjects; ++i) {
        SceneObject* o = w->CreateObject("Thing");
        o->SetPosition(Vec3(float(i % 300), 0, float(i / 300)));
        if (renderers) o->AddComponent<Renderer>()->materials = {paint};
    }
    w->Step(1.0f / 60.0f);
    return bench::Figures{{"heap_bytes", bench::HeapBytes() - h0}};
}
const bool kRendererWorldMemory = bench::RegisterMeasurement("renderer-world", RendererWorldMemory);

// Bytes a renderer with one material costs, the render system's bookkeeping included: the
// world with one on each object, less the same world without.
void BM_MemoryPerRenderer(benchmark::State& state) {
    auto heap = bench::FigureInChildren(state, "renderer-world", "heap_bytes", {0, 1});
    if (!heap) return;
    state.counters["renderer_bytes"] = ((*heap)[1] - (*heap)[0]) / kMemoryObjects;
    state.counters["component_bytes"] = double(sizeof(Renderer));
}
BENCHMARK(BM_MemoryPerRenderer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kerb
