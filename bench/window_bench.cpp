// The window's cost beside the logic's, in one run: the shipped city scene with its traffic,
// 1280x720, as `kerb window` plays it. The logic frame (World::Step) is the peer the drawing
// is compared with; the drawn frame waits for the picture (glFinish), so it is what a
// player's frame costs on this machine. Startup is the time from nothing to the logo's
// first picture: window, GL context, shaders, scenes registered, the logo loaded and drawn.
//
// Needs a display; run it under Xvfb with Mesa's llvmpipe, e.g.
//   xvfb-run -a -s "-screen 0 1280x720x24" taskset -c 0,1 build-release/bench/kerb_bench_window
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <memory>

#include "app/game.h"
#include "desktop/desktop_host.h"
#include "desktop/hud_renderer.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace kerb {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct City {
    std::unique_ptr<desktop::DesktopHost> host;
    std::unique_ptr<app::Game> game;
    std::string error;
};

City& SharedCity() {
    static City city = [] {
        City c;
        desktop::WindowOptions o;
        c.host = desktop::DesktopHost::Open(o, &c.error);
        if (!c.host) return c;
        Log::SetEcho(false);
        app::GameOptions g;
        g.memory = true;
        c.game = std::make_unique<app::Game>(g);
        if (!c.game->Setup() || !c.game->Start("City")) {
            c.error = "the city scene does not load";
            c.host.reset();
            return c;
        }
        // Past the brief and into traffic.
        for (int i = 0; i < 120; ++i)
            c.game->world().Step(kFrame);
        c.host->DrawFrame(c.game->world());
        return c;
    }();
    return city;
}

void BM_CityLogicFrame(benchmark::State& state) {
    City& c = SharedCity();
    if (!c.host) return state.SkipWithError(c.error.c_str());
    for (auto _ : state)
        c.game->world().Step(kFrame);
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CityLogicFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CityDrawFrame(benchmark::State& state) {
    City& c = SharedCity();
    if (!c.host) return state.SkipWithError(c.error.c_str());
    for (auto _ : state) {
        c.host->PollEvents();
        c.host->DrawFrame(c.game->world());
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = c.host->times().drawCalls;
    state.counters["objects"] = c.host->times().instances;
}
BENCHMARK(BM_CityDrawFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A shown frame as the window's loop makes it: one logic frame, then its picture.
void BM_CityShownFrame(benchmark::State& state) {
    City& c = SharedCity();
    if (!c.host) return state.SkipWithError(c.error.c_str());
    for (auto _ : state) {
        c.host->PollEvents();
        c.game->world().Step(kFrame);
        c.host->DrawFrame(c.game->world());
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CityShownFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The city HUD alone (money, buttons, panels, texts: one batched draw), beside the 3D
// frame above; a shown frame in the window costs both.
void BM_CityHudDraw(benchmark::State& state) {
    City& c = SharedCity();
    if (!c.host) return state.SkipWithError(c.error.c_str());
    desktop::HudRenderer hud;
    std::string error;
    if (!hud.Init(error)) return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        hud.Draw(c.game->world(), Vec2(1280, 720));
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CityHudDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartupToFirstLogoFrame(benchmark::State& state) {
    SharedCity().host.reset();  // one window at a time
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string error;
        desktop::WindowOptions o;
        auto host = desktop::DesktopHost::Open(o, &error);
        if (!host) return state.SkipWithError(error.c_str());
        app::GameOptions g;
        g.memory = true;
        app::Game game(g);
        if (!game.Setup() || !game.Start(app::kFirstScene))
            return state.SkipWithError("the logo does not load");
        game.world().Step(kFrame);
        host->DrawFrame(game.world());
        glFinish();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_StartupToFirstLogoFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
}  // namespace kerb
