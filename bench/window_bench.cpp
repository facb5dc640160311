// The window's cost beside the logic's, in one run: the shipped city scene with its traffic,
// 1280x720, as `kerb window` plays it. The logic frame (World::Step) is the peer the drawing
// is compared with; the drawn frame waits for the picture (glFinish), so it is what a
// player's frame costs on this machine. Startup is the time from nothing to the logo's
// first picture: window, GL context, shaders, scenes registered, the logo loaded and drawn.
// "work_ms" is the CPU time of all the process's threads (llvmpipe's included) per frame:
// on a loaded machine it moves less than the wall time, so it is the one to compare.
//
// Needs a display; run it under Xvfb with Mesa's llvmpipe, e.g.
//   xvfb-run -a -s "-screen 0 1280x720x24" taskset -c 0,1 build-release/bench/kerb_bench_window
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "app/game.h"
#include "car/car_lights.h"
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
    std::unique_ptr<desktop::HudRenderer> hud;  // goes before the host, whose context it uses
    bool drawHud = false;  // the 3D frame alone unless a benchmark asks for the HUD
    std::string error;
};

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The counters every drawing benchmark reports, from the CPU time at its start.
void Report(benchmark::State& state, double cpuStart) {
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["work_ms"] = (ProcessCpuMs() - cpuStart) / double(state.iterations());
}

// The player's headlamps, on or off (the beams are the costly light in the city).
void SetHeadlamps(World& world, bool on) {
    SceneObject* player = world.FindWithTag("Player");
    auto* lamps = player ? player->GetComponent<CarLights>() : nullptr;
    if (lamps && lamps->frontLightOn != on) lamps->FrontLight();
}

// Opens the window and plays into the city; the error says why when it cannot.
void Open(City& c) {
    desktop::WindowOptions o;
    c.host = desktop::DesktopHost::Open(o, &c.error);
    if (!c.host) return;
    c.hud = std::make_unique<desktop::HudRenderer>();
    if (!c.hud->Init(c.error)) {
        c.hud.reset();
        c.host.reset();
        return;
    }
    // As the window's HUD is drawn: after the 3D pass, before the swap.
    c.host->AddOverlayHook([&c](World& w, int width, int height) {
        if (c.drawHud) c.hud->Draw(w, Vec2(float(width), float(height)));
    });
    Log::SetEcho(false);
    app::GameOptions g;
    g.memory = true;
    c.game = std::make_unique<app::Game>(g);
    if (!c.game->Setup() || !c.game->Start("City")) {
        c.error = "the city scene does not load";
        c.hud.reset();
        c.host.reset();
        return;
    }
    // Past the brief and into traffic.
    for (int i = 0; i < 120; ++i)
        c.game->world().Step(kFrame);
    c.host->DrawFrame(c.game->world());
}

City& SharedCity() {
    static City city;
    static bool opened = (Open(city), true);
    (void)opened;
    return city;
}

// The 3D pass and the swap, the same picture each time; with the headlamps on (argument 1)
// the beams light the road.
void BM_CityDrawFrame(benchmark::State& state) {
    City& c = SharedCity();
    if (!c.host) return state.SkipWithError(c.error.c_str());
    SetHeadlamps(c.game->world(), state.range(0) != 0);
    c.game->world().Step(kFrame);  // the lamps' objects switch within a frame
    double cpu = ProcessCpuMs();
    for (auto _ : state) {
        c.host->PollEvents();
        c.host->DrawFrame(c.game->world());
        glFinish();
    }
    Report(state, cpu);
    state.counters["draw_calls"] = c.host->times().drawCalls;
    state.counters["objects"] = c.host->times().instances;
    SetHeadlamps(c.game->world(), false);
    c.game->world().Step(kFrame);
}
BENCHMARK(BM_CityDrawFrame)
    ->ArgName("headlamps")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The city HUD alone (money, buttons, panels, texts: a few batched draws), beside the 3D
// frame above; a shown frame in the window costs both.
void BM_CityHudDraw(benchmark::State& state) {
    City& c = SharedCity();
    if (!c.host) return state.SkipWithError(c.error.c_str());
    double cpu = ProcessCpuMs();
    for (auto _ : state) {
        c.hud->Draw(c.game->world(), Vec2(1280, 720));
        glFinish();
    }
    Report(state, cpu);
    state.counters["draw_calls"] = c.hud->drawCalls();
}
BENCHMARK(BM_CityHudDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// A shown frame as the window's loop makes it: one logic frame, then its picture with the
// HUD over it, shown.
void BM_CityShownFrame(benchmark::State& state) {
    City& c = SharedCity();
    if (!c.host) return state.SkipWithError(c.error.c_str());
    c.drawHud = true;
    double cpu = ProcessCpuMs();
    for (auto _ : state) {
        c.host->PollEvents();
        c.game->world().Step(kFrame);
        c.host->DrawFrame(c.game->world());
        glFinish();
    }
    Report(state, cpu);
    c.drawHud = false;
}
BENCHMARK(BM_CityShownFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The logic's frame, the peer: after the drawing ones, whose pictures are then all taken at
// the same point of play.
void BM_CityLogicFrame(benchmark::State& state) {
    City& c = SharedCity();
    if (!c.host) return state.SkipWithError(c.error.c_str());
    for (auto _ : state)
        c.game->world().Step(kFrame);
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CityLogicFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new window and a game on a memory save at the logo; false, with the benchmark skipped,
// when either cannot be had.
struct Session {
    std::unique_ptr<desktop::DesktopHost> host;
    std::unique_ptr<app::Game> game;  // goes before the host
};
bool OpenAtLogo(Session& s, benchmark::State& state) {
    std::string error;
    s.host = desktop::DesktopHost::Open(desktop::WindowOptions{}, &error);
    if (!s.host) {
        state.SkipWithError(error.c_str());
        return false;
    }
    app::GameOptions g;
    g.memory = true;
    s.game = std::make_unique<app::Game>(g);
    if (!s.game->Setup() || !s.game->Start(app::kFirstScene)) {
        state.SkipWithError("the logo does not load");
        return false;
    }
    return true;
}

void BM_StartupToFirstLogoFrame(benchmark::State& state) {
    SharedCity().hud.reset();
    SharedCity().host.reset();  // one window at a time
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Session s;
        if (!OpenAtLogo(s, state)) return;
        s.game->world().Step(kFrame);
        s.host->DrawFrame(s.game->world());
        glFinish();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_StartupToFirstLogoFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// The first frame with the headlamps on, in a fresh window each time, beside the frame after
// it: straight into the city (argument 0), where the lamps' shaders are built when first
// drawn, or through the logo's frames first (argument 1), which get them ready.
void BM_FirstHeadlampFrame(benchmark::State& state) {
    SharedCity().hud.reset();
    SharedCity().host.reset();  // one window at a time
    constexpr int kLogoFrames = 300;  // the logo's 5 s
    double next = 0;
    for (auto _ : state) {
        Session s;
        if (!OpenAtLogo(s, state)) return;
        auto& host = s.host;
        app::Game& game = *s.game;
        for (int i = 0; state.range(0) && i < kLogoFrames; ++i) {
            game.world().Step(kFrame);
            host->DrawFrame(game.world());
        }
        if (!game.Start("City")) return state.SkipWithError("the city scene does not load");
        for (int i = 0; i < 120; ++i)
            game.world().Step(kFrame);
        host->DrawFrame(game.world());
        SetHeadlamps(game.world(), true);
        game.world().Step(kFrame);
        glFinish();
        auto t0 = std::chrono::steady_clock::now();
        host->DrawFrame(game.world());
        glFinish();
        auto t1 = std::chrono::steady_clock::now();
        host->DrawFrame(game.world());
        glFinish();
        next += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1)
                    .count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["next_frame_ms"] = next / double(state.iterations());
}
BENCHMARK(BM_FirstHeadlampFrame)
    ->ArgName("after_logo")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
}  // namespace kerb
