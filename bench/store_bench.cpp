// Cost of one settings write on the file store, as a frame of play would pay it, beside its
// peer: raw SQLite on a file of its own with the same schema, statement and pragmas (WAL,
// synchronous NORMAL, no automatic checkpoint, a passive checkpoint once the log passes
// 4,096 frames). The two write in turn, each write timed on its own, for long enough to
// cross several checkpoints, so that the median, the p99 and the worst write all show.
// KERB_BENCH_DIR picks the folder of the files (the temp folder by default; use a real
// disk, not tmpfs).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"

namespace kerb {
namespace {

namespace fs = std::filesystem;

constexpr int kWrites = 20000;  // about five checkpoints at one log frame a write
constexpr int kWalFrameLimit = 4096;

std::string BenchFolder() {
    const char* dir = std::getenv("KERB_BENCH_DIR");
    fs::path base = dir && *dir ? fs::path(dir) : fs::temp_directory_path();
    return (base / ("kerb-store-bench-" + std::to_string(getpid()))).string();
}

struct Percentiles {
    double median = 0, p99 = 0, max = 0;
};
Percentiles Summarise(std::vector<double> us) {
    Percentiles p;
    if (us.empty()) return p;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, size_t(q * double(us.size())))]; };
    p.median = at(0.5);
    p.p99 = at(0.99);
    p.max = us.back();
    return p;
}

// The peer: what the store does for one SetInt, written straight against SQLite.
class RawSqlite {
  public:
    bool Open(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) return false;
        const char* setup[] = {
            "PRAGMA journal_mode=WAL",
            "PRAGMA synchronous=NORMAL",
            "PRAGMA journal_size_limit=1048576",
            "CREATE TABLE IF NOT EXISTS settings("
            "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
        };
        for (const char* sql : setup)
            if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
        sqlite3_wal_autocheckpoint(db_, 0);
        sqlite3_wal_hook(
            db_,
            [](void* self, sqlite3*, const char*, int frames) {
                static_cast<RawSqlite*>(self)->walFrames_ = frames;
                return SQLITE_OK;
            },
            this);
        return sqlite3_prepare_v3(db_,
                                  "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
                                  "ON CONFLICT(key) DO UPDATE SET type = excluded.type, "
                                  "value = excluded.value",
                                  -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) == SQLITE_OK;
    }
    bool SetInt(const std::string& key, int value) {
        sqlite3_bind_text(upsert_, 1, key.data(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, 0);
        sqlite3_bind_int(upsert_, 3, value);
        int rc = sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
        if (rc != SQLITE_DONE) return false;
        if (walFrames_ > kWalFrameLimit) {
            int log = 0, done = 0;
            sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &done);
            if (done == log) walFrames_ = 0;
            ++checkpoints;
        }
        return true;
    }
    ~RawSqlite() {
        sqlite3_finalize(upsert_);
        sqlite3_close(db_);
    }
    int checkpoints = 0;

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    int walFrames_ = 0;
};

void BM_SqliteStoreSetInt(benchmark::State& state) {
    Log::SetEcho(false);
    const std::string folder = BenchFolder();
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<double> ours, peer;
    ours.reserve(kWrites);
    peer.reserve(kWrites);
    int checkpoints = 0;
    {
        auto store = SqliteStore::Open(folder + "/settings.db");
        RawSqlite raw;
        if (!store->Durable() || !raw.Open(folder + "/raw.db")) {
            state.SkipWithError("cannot open the store files");
            return;
        }
        // A save with a few dozen keys, like the game's.
        for (int i = 0; i < 40; ++i) {
            store->SetInt("option." + std::to_string(i), i);
            raw.SetInt("option." + std::to_string(i), i);
        }
        const std::string key = "race.counter";
        int value = 0;
        for (auto _ : state) {
            ++value;
            auto t0 = std::chrono::steady_clock::now();
            bool ok = store->SetInt(key, value);
            auto t1 = std::chrono::steady_clock::now();
            ok = raw.SetInt(key, value) && ok;
            auto t2 = std::chrono::steady_clock::now();
            if (!ok) {
                state.SkipWithError("write failed");
                break;
            }
            double seconds = std::chrono::duration<double>(t1 - t0).count();
            state.SetIterationTime(seconds);
            ours.push_back(seconds * 1e6);
            peer.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        }
        checkpoints = raw.checkpoints;
    }
    fs::remove_all(folder);
    Percentiles o = Summarise(ours), p = Summarise(peer);
    state.counters["median_us"] = o.median;
    state.counters["p99_us"] = o.p99;
    state.counters["max_us"] = o.max;
    state.counters["peer_median_us"] = p.median;
    state.counters["peer_p99_us"] = p.p99;
    state.counters["peer_max_us"] = p.max;
    state.counters["vs_peer"] = p.median > 0 ? o.median / p.median : 0;
    state.counters["p99_vs_peer"] = p.p99 > 0 ? o.p99 / p.p99 : 0;
    state.counters["max_vs_peer"] = p.max > 0 ? o.max / p.max : 0;
    state.counters["checkpoints"] = checkpoints;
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

}  // namespace
}  // namespace kerb
