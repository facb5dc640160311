// Cost of one settings write on the file store, as a frame of play would pay it. Each write is
// timed on its own so that the median and the p99 show; the calibration loop runs the same item
// count through a plain contiguous loop, to compare machines. KERB_BENCH_DIR picks the folder
// of the file (the temp folder by default; use a real disk, not tmpfs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"

namespace kerb {
namespace {

namespace fs = std::filesystem;

constexpr int kWrites = 2000;

std::string BenchFolder() {
    const char* dir = std::getenv("KERB_BENCH_DIR");
    fs::path base = dir && *dir ? fs::path(dir) : fs::temp_directory_path();
    return (base / ("kerb-store-bench-" + std::to_string(getpid()))).string();
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, size_t(q * double(us.size())))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = us.back();
}

void BM_SqliteStoreSetInt(benchmark::State& state) {
    Log::SetEcho(false);
    const std::string folder = BenchFolder();
    fs::remove_all(folder);
    std::vector<double> us;
    us.reserve(kWrites);
    {
        auto store = SqliteStore::Open(folder + "/settings.db");
        if (!store->Durable()) {
            state.SkipWithError("the store fell back to memory");
            return;
        }
        // A save with a few dozen keys, like the game's.
        for (int i = 0; i < 40; ++i)
            store->SetInt("option." + std::to_string(i), i);
        store->Checkpoint();
        int value = 0;
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            bool ok = store->SetInt("race.counter", ++value);
            auto t1 = std::chrono::steady_clock::now();
            if (!ok) {
                state.SkipWithError("write failed");
                break;
            }
            double seconds = std::chrono::duration<double>(t1 - t0).count();
            state.SetIterationTime(seconds);
            us.push_back(seconds * 1e6);
        }
    }
    fs::remove_all(folder);
    ReportPercentiles(state, us);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteStoreSetInt)
    ->UseManualTime()
    ->Iterations(kWrites)
    ->Unit(benchmark::kMicrosecond);

void BM_MemoryStoreSetInt(benchmark::State& state) {
    MemoryStore store;
    for (int i = 0; i < 40; ++i)
        store.SetInt("option." + std::to_string(i), i);
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.SetInt("race.counter", ++value));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemoryStoreSetInt);

// The same item count through a plain loop over contiguous memory: a yardstick for the machine.
void BM_CalibrationLoop(benchmark::State& state) {
    std::vector<int> items(kWrites);
    std::iota(items.begin(), items.end(), 0);
    for (auto _ : state) {
        long sum = 0;
        for (int v : items) {
            sum += v;
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_CalibrationLoop);

}  // namespace
}  // namespace kerb
