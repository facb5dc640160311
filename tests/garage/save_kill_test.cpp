// Kills the game at random moments while it earns money, buys a car and saves a tuning,
// through the game's own operations on a SQLite save, and checks after each kill what a
// player would see on the next start: the balance shown is the last one the game reached
// or the next, never 0 from a balance torn from its check value; a car that was paid for is
// owned; the parts and the paint of a car belong together; the save opens.
// KERB_CRASH_TRIALS sets the number of trials (200 by default), KERB_CRASH_SEED replays one.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "core/player_money.h"
#include "core/player_money2.h"
#include "core/utilities.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/sqlite_store.h"
#include "engine/ui/widgets.h"
#include "garage/car_locker.h"
#include "garage/garage_controller.h"
#include "garage/tuning_controller.h"
#include "tests/garage/tuning_rig.h"

namespace kerb {
namespace {

namespace fs = std::filesystem;

constexpr int kStartMoney = 1000000;  // the garage balance of a new save
constexpr int kPrice = 700;           // car 1

// What the child has reached, in memory both processes see; it survives the child's kill.
struct Shared {
    std::atomic<int> opened{0};
    std::atomic<int> inWrite{0};   // 1 while a game operation that writes is running
    std::atomic<long> money{-1};   // the verified balance after the last AddMoney
    std::atomic<long> tuning{-1};  // the last tuning iteration saved (set by the parent first)
};

struct Game {
    World world;
    GarageController* garage = nullptr;
    TuningController* tuning = nullptr;
    PlayerMoney* wallet = nullptr;
    PlayerMoney2* garageMoney = nullptr;
    CarLocker* locker = nullptr;
};

// The garage as the game builds it: car 0 owned, car 1 for sale, the tuning of the shown
// car, the garage balance; and the verified balance of the city.
void Build(Game& g, const std::string& path) {
    World& w = g.world;
    w.SetStore(SqliteStore::Open(path));
    if (!w.store().HasKey("Money")) w.store().SetInt("Money", kStartMoney);
    SceneObject* hub = w.CreateObject("Garage");
    g.garageMoney = hub->AddComponent<PlayerMoney2>();
    g.garage = hub->AddComponent<GarageController>();
    SceneObject* tuningObj = w.CreateObject("TuningController");
    g.tuning = tuningObj->AddComponent<TuningController>();
    g.tuning->isGarage = true;
    g.tuning->categoriesPanel = w.CreateObject("Categories");
    g.tuning->partsPanel = w.CreateObject("Parts");
    g.tuning->colorPanel = w.CreateObject("ColorPanel");
    for (int j = 0; j < 3; ++j)
        w.CreateObject("Cell" + std::to_string(j), g.tuning->partsPanel.get())
            ->AddComponent<Image>();
    for (int i = 0; i < 2; ++i) {
        test::CarSetup setup;
        setup.locked = i > 0;
        setup.price = i > 0 ? kPrice : 0;
        setup.index = i;
        g.garage->cars.push_back(test::BuildCar(w, "Car" + std::to_string(i), setup));
    }
    g.locker = g.garage->cars[1]->GetComponent<CarLocker>();
    g.wallet = w.CreateObject("Wallet")->AddComponent<PlayerMoney>();
    w.Step(1.0f / 60.0f);
}

// Parts of car 0 from an iteration number: three categories of two parts, bit by bit, and
// the paint from the same number.
std::string PartsOf(long i) {
    std::string s;
    for (int c = 0; c < 3; ++c)
        s += char('0' + ((i >> c) & 1));
    return s;
}

[[noreturn]] void PlayUntilKilled(const std::string& path, Shared* shared) {
    Log::SetEcho(false);
    Game g;
    Build(g, path);
    shared->money = g.wallet->money;
    shared->opened = 1;
    for (long i = shared->tuning + 1;; ++i) {
        shared->inWrite = 1;
        g.wallet->AddMoney(1);
        shared->inWrite = 0;
        shared->money = g.wallet->money;

        // Buy car 1, as the dialog's Yes does; a kill may have left it bought already.
        if (g.world.store().GetInt("Car1Open", 0) != 1) {
            shared->inWrite = 1;
            g.garage->curCarIndex = 1;
            g.garage->PlayerBuyCar();
            shared->inWrite = 0;
        }
        // Sold back so that it can be bought again: refund and lock in one group.
        shared->inWrite = 1;
        {
            StoreWriteGroup refund(g.world.store());
            g.garageMoney->AddMoney(kPrice);
            g.world.store().DeleteKey("Car1Open");
        }
        g.locker->carLocked = true;
        g.garage->curCarIndex = 0;
        g.garage->OnBtnNext();
        g.garage->OnBtnPrev();  // back on car 0, whose tuning is loaded
        shared->inWrite = 0;

        shared->inWrite = 1;
        for (int c = 0; c < 3; ++c) {
            g.tuning->OnBtnCategory(c);
            g.tuning->OnBtnPart(int((i >> c) & 1));
        }
        g.tuning->OnBtnColor(int(i % 3));
        g.tuning->SaveConfig();
        shared->inWrite = 0;
        shared->tuning = i;
    }
}

int EnvInt(const char* name, int def) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : def;
}

TEST(SaveKill, KilledGameKeepsBalancesPurchasesAndTuningsWhole) {
    Log::SetEcho(false);
    const int trials = EnvInt("KERB_CRASH_TRIALS", 200);
    const unsigned seed = std::getenv("KERB_CRASH_SEED")
                              ? unsigned(std::strtoul(std::getenv("KERB_CRASH_SEED"), nullptr, 10))
                              : std::random_device{}();
    std::printf("save kill: seed=%u trials=%d (KERB_CRASH_SEED=%u replays)\n", seed, trials, seed);
    std::fflush(stdout);
    std::mt19937 rng(seed);

    std::string base = (fs::temp_directory_path() / "kerb-kill-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(base.data()));
    const std::string path = base + "/save.db";
    void* mem =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);

    int insideWrite = 0, failures = 0, killedOpening = 0;
    std::vector<std::string> reports;
    auto fail = [&](std::string text) {
        ++failures;
        if (reports.size() < 8) reports.push_back(std::move(text));
    };
    long knownMoney = 0, knownTuning = -1;
    for (int trial = 0; trial < trials; ++trial) {
        if (trial % 25 == 0) {  // now and then a new save
            fs::remove_all(base);
            fs::create_directories(base);
            knownMoney = 0;
            knownTuning = -1;
        }
        auto* shared = new (mem) Shared();
        shared->tuning = knownTuning;
        // One kill in four is timed from the start, so that some land while the save opens;
        // the rest from the first moment of play, so that they land among the writes.
        const bool fromStart = rng() % 4 == 0;
        const auto delay = std::chrono::microseconds(fromStart ? rng() % 8000 : rng() % 4000);
        std::fflush(stdout);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) PlayUntilKilled(path, shared);
        for (int waited = 0; !fromStart && !shared->opened && waited < 20000; ++waited)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        const std::string where = fmt::format("trial {}", trial);
        if (!WIFSIGNALED(status)) {
            fail(where + fmt::format(": the game exited with {}", WEXITSTATUS(status)));
            continue;
        }
        if (!shared->opened) ++killedOpening;
        if (shared->inWrite) ++insideWrite;
        long ackMoney = shared->opened ? shared->money.load() : knownMoney;
        long ackTuning = shared->tuning;

        auto store = SqliteStore::Open(path);
        if (store->OpenResult() != StoreOpenResult::Opened &&
            store->OpenResult() != StoreOpenResult::Created) {
            fail(where + ": the save did not open whole");
            continue;
        }
        // The verified balance: what the game showed last, or the next; the check value
        // matches, or the next start would reset it to 0.
        long money = store->GetInt("money");
        bool checked = !store->HasKey("money") || store->GetString(Utilities::moneyVerifyField) ==
                                                      Utilities::Md5Sum(std::to_string(money));
        if (!checked) fail(where + fmt::format(": balance {} without its check value", money));
        if (money != ackMoney && money != ackMoney + 1)
            fail(where + fmt::format(": balance {}, the game had reached {}", money, ackMoney));
        // Paid for means owned, and owned means paid for.
        int garageMoney = store->GetInt("Money", kStartMoney);
        bool owned = store->GetInt("Car1Open", 0) == 1;
        if (garageMoney + (owned ? kPrice : 0) != kStartMoney)
            fail(where + fmt::format(": garage balance {} with car 1 {}", garageMoney,
                                     owned ? "owned" : "not owned"));
        // Parts and paint of car 0 from one and the same save.
        if (store->HasKey("InstalledParts0")) {
            std::string parts = store->GetString("InstalledParts0").substr(0, 3);
            int paint = store->GetInt("CarColor0", -1);
            bool fromAck = parts == PartsOf(ackTuning) && paint == ackTuning % 3;
            bool fromNext = parts == PartsOf(ackTuning + 1) && paint == (ackTuning + 1) % 3;
            // Before the first tuning of its own the game saved the stock parts and paint.
            if (!fromAck && !fromNext && ackTuning >= 0)
                fail(where + fmt::format(": parts {} with paint {}, the game had saved {}", parts,
                                         paint, ackTuning));
            knownTuning = fromNext ? ackTuning + 1 : ackTuning;
        }
        knownMoney = money;
    }
    munmap(mem, sizeof(Shared));
    fs::remove_all(base);
    std::printf(
        "save kill: %d trials, %d kills inside a write, %d while opening, %d invariant "
        "failures\n",
        trials, insideWrite, killedOpening, failures);
    for (const auto& r : reports)
        std::printf("  %s\n", r.c_str());
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace kerb
