// Loading the shipped scenes as the demo enters them: LoadSceneNow on a running game (the
// old scene torn down, the file's objects planned, checked and built, their start-up hooks
// run), with the scene files already read once, as every load after a run's first is.
// The peer is parsing the same file into a JSON document, in the same run: what any loader
// of this data pays before it makes a single object.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/game.h"
#include "engine/core/log.h"
#include "engine/scene/scene_documents.h"

namespace kerb {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path ScenesDir() {
    if (const char* env = std::getenv("KERB_SOURCE_DIR")) return fs::path(env) / "scenes";
    return fs::path(__FILE__).parent_path().parent_path() / "scenes";
}

struct SceneCase {
    const char* scene;
    const char* file;
    const char* before;  // the scene it is entered from, as the demo does
};

const SceneCase kScenes[] = {{"Menu", "menu.json", "Logo"},
                             {"City", "city.json", "Loading"},
                             {"Garage", "garage.json", "Menu"},
                             {"Race", "race.json", "Menu"}};

void BM_SceneLoad(benchmark::State& state) {
    const SceneCase& c = kScenes[state.range(0)];
    Log::SetEcho(false);
    app::GameOptions opt;
    opt.scenesDir = ScenesDir().string();
    opt.memory = true;
    app::Game game(opt);
    if (!game.Setup()) {
        state.SkipWithError("the game does not set up");
        return;
    }
    World& world = game.world();
    std::string text, err;
    if (!scene_documents::ReadFile((ScenesDir() / c.file).string(), text, err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    std::vector<double> load, parse;
    for (auto _ : state) {
        state.PauseTiming();
        if (!world.LoadSceneNow(c.before)) {
            state.SkipWithError("the scene before does not load");
            return;
        }
        state.ResumeTiming();
        auto t0 = Clock::now();
        bool ok = world.LoadSceneNow(c.scene);
        auto t1 = Clock::now();
        auto doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc);
        auto t2 = Clock::now();
        if (!ok) {
            state.SkipWithError("the scene does not load");
            return;
        }
        load.push_back(std::chrono::duration<double>(t1 - t0).count());
        parse.push_back(std::chrono::duration<double>(t2 - t1).count());
        state.SetIterationTime(load.back());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.SetLabel(c.scene);
    state.counters["load_us"] = median(load) * 1e6;
    state.counters["parse_us"] = median(parse) * 1e6;
    state.counters["ratio"] = median(parse) > 0 ? median(load) / median(parse) : 0;
    state.counters["objects"] = double(world.objectCount());
}
BENCHMARK(BM_SceneLoad)
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(40);

}  // namespace
}  // namespace kerb
