// Kills a writing process at random moments and checks that the save is intact and holds
// every acknowledged write. KERB_CRASH_TRIALS sets the number of trials (200 by default),
// KERB_CRASH_SEED replays a run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"

namespace kerb {
namespace {

namespace fs = std::filesystem;

// Written in this order, over and over; each key holds an iteration number in its own type.
struct Key {
    const char* name;
    StoreType type;
};
// The order is part of the protocol: NextWrite scans the keys in this order and starts each round
// with the first, so the counter must stay at the front.
constexpr Key kKeys[] = {{"counter", StoreType::Int},
                         {"speed", StoreType::Float},
                         {"driver", StoreType::String},
                         {"laps", StoreType::Int}};

using State = std::map<std::string, int>;  // key -> iteration number it holds

// The exact text the store should list for iteration n. For n = 3 the four keys hold "3", "0.75",
// "driver-3" and "-3". It must agree with what Apply writes, or Decode rejects good saves.
std::string TextOf(const Key& k, int n) {
    switch (k.type) {
        case StoreType::Int:
            return std::string(k.name) == "laps" ? std::to_string(-n) : std::to_string(n);
        case StoreType::Float:
            return MemoryStore::FormatFloat(float(n) * 0.25f);
        case StoreType::String:
            return "driver-" + std::to_string(n);
    }
    return {};
}

// The next write from a state: a key behind the counter catches up, else the counter moves on.
// From any state the child reaches, the parent can replay exactly what it wrote.
std::pair<const Key*, int> NextWrite(const State& s) {
    // A missing key counts as behind. From an empty state the writes are counter 1, speed 1,
    // driver 1, laps 1, then counter 2. The result depends on the state alone, which is what lets
    // the parent replay the child's work.
    auto it = s.find("counter");
    int c = it == s.end() ? 0 : it->second;
    if (c > 0) {
        for (const Key& k : kKeys) {
            auto v = s.find(k.name);
            if (v == s.end() || v->second != c) return {&k, c};
        }
    }
    return {&kKeys[0], c + 1};
}

// Writes the value that TextOf describes. The result is the store's own answer; the child treats
// false as a write that was not saved.
bool Apply(SettingsStore& store, const Key& k, int n) {
    switch (k.type) {
        case StoreType::Int:
            return store.SetInt(k.name, std::string(k.name) == "laps" ? -n : n);
        case StoreType::Float:
            return store.SetFloat(k.name, float(n) * 0.25f);
        case StoreType::String:
            return store.SetString(k.name, TextOf(k, n));
    }
    return false;
}

// Undoes TextOf, but loosely: signs are dropped and floats rounded. Decode makes up for that by
// encoding the number again.
int NumberIn(const Key& k, const std::string& text) {
    switch (k.type) {
        case StoreType::Int:
            return std::abs(std::atoi(text.c_str()));
        case StoreType::Float:
            return int(std::lround(std::atof(text.c_str()) * 4));
        case StoreType::String:
            return text.rfind("driver-", 0) == 0 ? std::atoi(text.c_str() + 7) : -1;
    }
    return -1;
}

// Reads the state back; false when the store holds anything the child never wrote.
bool Decode(const SettingsStore& store, State* out, std::string* why) {
    out->clear();
    for (const StoreEntry& e : store.Entries()) {
        const Key* key = nullptr;
        for (const Key& k : kKeys) {
            if (e.key == k.name) key = &k;
        }
        if (!key || key->type != e.type) {
            *why = "unexpected entry " + e.key;
            return false;
        }
        int n = NumberIn(*key, e.text);
        // Encoding again catches what NumberIn lets through: laps holding "3" decodes to 3, but
        // its text should be "-3". Iterations start at 1, so smaller numbers are refused.
        if (n < 1 || TextOf(*key, n) != e.text) {
            *why = "unexpected value " + e.key + "=" + e.text;
            return false;
        }
        (*out)[e.key] = n;
    }
    return true;
}

// Works on its own copy of the state, so the caller can replay from the same start twice.
State Replay(State s, long writes) {
    for (long i = 0; i < writes; ++i) {
        auto [k, n] = NextWrite(s);
        s[k->name] = n;
    }
    return s;
}

std::string Describe(const State& s) {
    std::string out;
    for (const auto& [k, n] : s)
        out += k + "=" + std::to_string(n) + " ";
    return out.empty() ? "<empty>" : out;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Opens without the create flag, so a missing file is reported and not made. Only the first row is
// returned; a healthy file gives the single row "ok".
std::string IntegrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string out = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        out = "cannot prepare";
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
            out = sqlite3_step(s) == SQLITE_ROW
                      ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0))
                      : sqlite3_errmsg(db);
        }
        sqlite3_finalize(s);
    }
    // SQLite can hand back a connection even when opening fails, so it is closed on both paths.
    sqlite3_close(db);
    return out;
}

// The child: opens the save and writes until killed, acknowledging each durable write.
[[noreturn]] void WriteUntilKilled(const std::string& path, int ackFd, StoreSync sync) {
    Log::SetEcho(false);
    SqliteStoreOptions options;
    options.sync = sync;
    auto store = SqliteStore::Open(path, options);
    // The child ends with _exit, which skips the exit handlers it inherited from the parent. The
    // codes tell the causes apart: 4 not durable, 5 unexpected content, 6 refused write, 7 broken
    // pipe.
    if (!store->Durable()) _exit(4);
    State s;
    std::string why;
    if (!Decode(*store, &s, &why)) _exit(5);
    const uint32_t opened = 0;  // tells the parent which phase a kill hit
    if (write(ackFd, &opened, sizeof opened) != sizeof opened) _exit(7);
    // A write is acknowledged after Apply returns. A kill between the two leaves one write saved
    // but not acknowledged, which is why the parent accepts one write more than the last number it
    // read.
    for (uint32_t i = 1;; ++i) {
        auto [k, n] = NextWrite(s);
        if (!Apply(*store, *k, n)) _exit(6);
        s[k->name] = n;
        if (write(ackFd, &i, sizeof i) != sizeof i) _exit(7);
    }
}

// The values index the tallies and the names printed at the end, so their order must match that
// list.
enum class Start { Fresh, Existing, Damaged };

// An unset or empty variable gives the default; text that is not a number gives 0.
int EnvInt(const char* name, int def) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : def;
}

// Each trial prepares a save, forks a writer, kills it after a random delay, reads its
// acknowledgements, then opens the save and compares it with the replayed state. What was found
// becomes the starting point of the next trial.
void KillWritersAtRandom(StoreSync sync) {
    Log::SetEcho(false);
    const int trials = EnvInt("KERB_CRASH_TRIALS", 200);
    // A seed brings back the same choices, damage bytes and delays. The exact point where a kill
    // lands still depends on the scheduler.
    const unsigned seed = std::getenv("KERB_CRASH_SEED")
                              ? unsigned(std::strtoul(std::getenv("KERB_CRASH_SEED"), nullptr, 10))
                              : std::random_device{}();
    std::printf("store crash: seed=%u trials=%d (KERB_CRASH_SEED=%u replays)\n", seed, trials,
                seed);
    std::fflush(stdout);
    testing::Test::RecordProperty("seed", std::to_string(seed));
    std::mt19937 rng(seed);

    std::string base = (fs::temp_directory_path() / "kerb-crash-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(base.data()));
    const std::string path = base + "/save/settings.db";

    int corruptions = 0, lost = 0, otherFailures = 0;
    int started[3] = {}, killedOpening[3] = {}, killedInFirstWrite[3] = {}, killedLater[3] = {};
    int killedAfterMovingDamage = 0;
    long acknowledged = 0;
    std::vector<std::string> reports;
    // Counts every failure but keeps the text of the first eight only, so a broken run stays
    // readable.
    auto fail = [&](int* counter, std::string text) {
        ++*counter;
        if (reports.size() < 8) reports.push_back(std::move(text));
    };
    State known;  // what the save holds before the next trial

    for (int trial = 0; trial < trials; ++trial) {
        // The first trial has no save to continue, so it starts fresh. After that about 20% are
        // fresh, 15% damaged and 65% go on with the existing save.
        int roll = int(rng() % 100);
        Start start = trial == 0 || roll < 20 ? Start::Fresh
                      : roll < 35             ? Start::Damaged
                                              : Start::Existing;
        std::string damage;
        if (start != Start::Existing) {
            fs::remove_all(base + "/save");
            known.clear();
        }
        if (start == Start::Damaged) {
            fs::create_directories(base + "/save");
            // Between 512 and 16895 random bytes.
            damage.resize(512 + rng() % 16384);
            for (char& c : damage)
                c = char(rng());
            std::ofstream(path, std::ios::binary)
                .write(damage.data(), std::streamsize(damage.size()));
        }
        ++started[int(start)];
        // New and damaged saves die early: while creating the file or moving the damage
        // aside, or, timed from the end of the open, within the first write. Existing ones
        // die anywhere in a longer run.
        const bool fromOpen = start != Start::Existing && rng() % 2 == 0;
        // Timed from the open: under 0.4 ms. Timed from the fork: under 20 ms for an existing save
        // and under 6 ms for the others.
        const auto delay = std::chrono::microseconds(fromOpen                   ? rng() % 400
                                                     : start == Start::Existing ? rng() % 20000
                                                                                : rng() % 6000);

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // Emptied before the fork so the child does not inherit a copy of output still waiting in
        // the buffer.
        std::fflush(stdout);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            WriteUntilKilled(path, fds[1], sync);
        }
        // The parent must drop its own writing end, or the reading loop below would wait forever
        // for the end of the pipe.
        close(fds[1]);
        uint32_t ack = 0, lastAck = 0;
        bool opened = false;
        // Blocks until the child reports the open, or until the pipe ends because the child left
        // early.
        if (fromOpen) opened = read(fds[0], &ack, sizeof ack) == sizeof ack;
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
        // Acknowledgements written before the kill are still in the pipe. The last one is the
        // number of saved writes; the leading 0 only marks the open.
        while (read(fds[0], &ack, sizeof ack) == sizeof ack) {
            opened = true;
            lastAck = ack;
        }
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        acknowledged += lastAck;
        int(&phase)[3] = !opened ? killedOpening : lastAck == 0 ? killedInFirstWrite : killedLater;
        ++phase[int(start)];
        const std::string where = fmt::format("trial {} ({}), {} acks", trial,
                                              start == Start::Fresh     ? "new save"
                                              : start == Start::Damaged ? "damaged save"
                                                                        : "existing save",
                                              lastAck);
        // The child has no normal way to end, so leaving by itself is a failure, whatever the
        // code.
        if (!WIFSIGNALED(status)) {
            fail(&otherFailures,
                 where + fmt::format(": child exited with {}", WEXITSTATUS(status)));
            continue;
        }

        // The damage is never lost: still in place, or in a backup.
        bool damageInPlace = false;
        if (start == Start::Damaged) {
            // The whole content is compared, because a new save at the same path would also exist.
            damageInPlace = fs::exists(path) && ReadBytes(path) == damage;
            bool backedUp = false;
            for (auto& e : fs::directory_iterator(base + "/save")) {
                if (e.path().string().find(".corrupt-") != std::string::npos &&
                    ReadBytes(e.path().string()) == damage) {
                    backedUp = true;
                }
            }
            if (!damageInPlace && !backedUp) fail(&corruptions, where + ": damaged file lost");
            // A child that reported the open must have moved the damage away first.
            if (damageInPlace && opened) fail(&otherFailures, where + ": opened before recovery");
            if (!damageInPlace && !opened) ++killedAfterMovingDamage;
        }

        Log::Clear();
        std::string error;
        auto store = SqliteStore::Open(path, &error);
        // Finding damage now is expected only if the child died before moving it aside. Otherwise
        // the kill itself spoiled the save.
        if (store->OpenResult() == StoreOpenResult::MemoryOnly ||
            (store->OpenResult() == StoreOpenResult::Recovered && !damageInPlace)) {
            fail(&corruptions, where + ": reopen found damage: " + error);
            known.clear();
            continue;
        }
        State got;
        std::string why;
        if (!Decode(*store, &got, &why)) {
            fail(&corruptions, where + ": " + why);
            known.clear();
            continue;
        }
        // With all keys at 5 and two acknowledgements, the save must hold counter and speed at 6,
        // or those and driver at 6 when the last write was cut off before its acknowledgement.
        State acked = Replay(known, lastAck), next = Replay(known, long(lastAck) + 1);
        if (got != acked && got != next) {
            fail(&lost, where + ": holds " + Describe(got) + ", acknowledged " + Describe(acked));
        }
        // The store is closed first, so the check reads what a finished session leaves behind.
        store.reset();
        std::string check = IntegrityCheck(path);
        if (check != "ok") fail(&corruptions, where + ": integrity_check: " + check);
        // Takes what was found, which may include the write that was not acknowledged, since the
        // next child continues from there.
        known = got;
    }
    fs::remove_all(base);

    std::printf(
        "store crash: %d trials, %ld acknowledged writes, %d corruptions, %d lost "
        "acknowledged writes\n",
        trials, acknowledged, corruptions, lost);
    const char* names[] = {"new save", "existing save", "damaged save"};
    for (int i = 0; i < 3; ++i) {
        std::printf(
            "  %-13s %4d trials, killed while opening %d, in the first write %d, later %d\n",
            names[i], started[i], killedOpening[i], killedInFirstWrite[i], killedLater[i]);
    }
    std::printf("  killed in recovery after the damage was moved aside: %d\n",
                killedAfterMovingDamage);
    for (const auto& r : reports)
        std::printf("  %s\n", r.c_str());
    EXPECT_EQ(corruptions, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(otherFailures, 0);
}

TEST(StoreCrash, KilledWritersNeverCorruptOrLoseAcknowledgedWrites) {
    KillWritersAtRandom(StoreSync::AtCheckpoints);
}

// A run's own save syncs nothing; a kill must still lose nothing it acknowledged.
TEST(StoreCrash, KilledWritersOfASaveThatNeverSyncsLoseNothingEither) {
    KillWritersAtRandom(StoreSync::Never);
}

}  // namespace
}  // namespace kerb
