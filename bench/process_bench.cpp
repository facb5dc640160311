// The kerb program as a whole process: `kerb play` on scenes/demo.kerb and `kerb --version`,
// each run as a child process of its own many times, medians reported. Each has its peer in
// the same run, interleaved with it so that both see the same load on a shared machine:
// - --version beside /bin/true, the floor of starting any program here;
// - the demo beside the same play (fresh save, trace, script) inside this process, where
//   the code is loaded and warm and the scene files already parsed: the difference is what
//   a run costs beyond playing.
// Needs the `kerb` program: KERB_PROGRAM names it, else the one built beside this benchmark
// (build/app/kerb), so that a copied benchmark program is pointed at the kerb it measures.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/fresh_save.h"
#include "app/game.h"
#include "app/runner.h"
#include "app/script.h"
#include "app/trace.h"
#include "bench/child_process.h"
#include "engine/core/log.h"

namespace kerb {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::RunProgram;

fs::path SourceDir() {
    if (const char* env = std::getenv("KERB_SOURCE_DIR")) return env;
    return fs::path(__FILE__).parent_path().parent_path();
}

fs::path KerbProgram() {
    if (const char* env = std::getenv("KERB_PROGRAM"); env && *env) return env;
    return bench::SelfProgram().parent_path().parent_path() / "app" / "kerb";
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool NeedKerb(benchmark::State& state, const fs::path& kerb) {
    if (fs::exists(kerb)) return true;
    state.SkipWithError(fmt::format("no kerb program at {}: build it there, or name the one to "
                                    "measure with KERB_PROGRAM=PATH",
                                    kerb.string())
                            .c_str());
    return false;
}

void BM_VersionProcess(benchmark::State& state) {
    fs::path kerb = KerbProgram();
    if (!NeedKerb(state, kerb)) return;
    std::string err;
    std::vector<double> own, floor;
    for (auto _ : state) {
        double w = RunProgram({kerb.string(), "--version"}, nullptr, &err);
        double f = RunProgram({"/bin/true"}, nullptr, &err);
        if (w < 0 || f < 0) {
            state.SkipWithError(err.c_str());
            return;
        }
        state.SetIterationTime(w);
        own.push_back(w);
        floor.push_back(f);
    }
    state.counters["median_ms"] = Median(own) * 1e3;
    state.counters["true_median_ms"] = Median(floor) * 1e3;
}
BENCHMARK(BM_VersionProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The demo inside this process, as `kerb play` plays it; the trace hash, or 0.
uint64_t PlayInProcess(const fs::path& scenes, const std::string& scriptText,
                       const std::string& scriptPath, std::string* err) {
    app::Script script;
    if (auto e = app::ParseScript(scriptText, scriptPath, script)) {
        *err = e->message;
        return 0;
    }
    app::FreshSave fresh;
    app::GameOptions opt;
    opt.scenesDir = scenes.string();
    opt.savePath = fresh.path();
    opt.runOwnSave = true;
    std::FILE* sink = std::fopen("/dev/null", "w");
    uint64_t hash = 0;
    {
        app::Game game(opt);
        if (!game.Setup()) {
            *err = "the game does not set up";
        } else {
            app::Trace trace(game.world(), sink, "all");
            if (game.Start(app::kFirstScene)) {
                app::RunnerHooks hooks;
                hooks.setAdsMode = [&game](const std::string& m) { return game.SetAdsMode(m); };
                hooks.onCommand = [&trace](const app::Command& c) {
                    trace.OnEvent("script", fmt::format("{}: {}", c.line, c.text));
                };
                app::Runner runner(game.world(), script, sink, hooks);
                if (runner.Run() == 0) {
                    trace.Flush();
                    hash = trace.hash();
                } else {
                    *err = "the demo fails in process";
                }
            }
            game.FinishSave();
        }
    }
    std::fclose(sink);
    return hash;
}

void BM_DemoPlay(benchmark::State& state) {
    fs::path kerb = KerbProgram();
    fs::path scenes = SourceDir() / "scenes";
    fs::path script = scenes / "demo.kerb";
    if (!fs::exists(script)) {
        state.SkipWithError("no scenes/demo.kerb");
        return;
    }
    if (!NeedKerb(state, kerb)) return;
    std::string scriptText;
    if (auto e = app::ReadScriptFile(script.string(), scriptText)) {
        state.SkipWithError(e->c_str());
        return;
    }
    Log::SetEcho(false);
    std::string err, out;
    double game = 0;
    std::vector<double> whole, inside;
    for (auto _ : state) {
        double w = RunProgram({kerb.string(), "--scenes", scenes.string(), "play"}, &out, &err);
        auto t0 = Clock::now();
        uint64_t hash = PlayInProcess(scenes, scriptText, script.string(), &err);
        double p = std::chrono::duration<double>(Clock::now() - t0).count();
        auto at = out.rfind(" frames (");
        if (w < 0 || hash == 0 || at == std::string::npos) {
            state.SkipWithError(err.empty() ? ("kerb play said: " + out).c_str() : err.c_str());
            return;
        }
        // Both played the same game: the program's trace hash is the in-process one.
        if (out.find(fmt::format("trace hash {:016x}", hash)) == std::string::npos) {
            state.SkipWithError("the demo in process traces another game than kerb play");
            return;
        }
        game = std::atof(out.c_str() + at + 9);
        state.SetIterationTime(w);
        whole.push_back(w);
        inside.push_back(p);
    }
    state.SetLabel(script.filename().string());
    double median = Median(whole);
    state.counters["game_s"] = game;
    state.counters["median_ms"] = median * 1e3;
    state.counters["x_realtime"] = median > 0 ? game / median : 0;
    state.counters["in_process_median_ms"] = Median(inside) * 1e3;
}
BENCHMARK(BM_DemoPlay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
}  // namespace kerb
