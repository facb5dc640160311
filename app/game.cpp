/*
 * Puts one run of the game together and takes it down again. Setup registers the scenes, sets the
 * ads mode and opens the save under a lock; Start then loads a scene, and FinishSave flushes what
 * is left at the end. Once OpenSave has handed the store to the world, save_ is only a borrowed
 * pointer to it. What the player must know about the save goes through Tell, first while opening
 * and later from a log sink that listens until the Game is destroyed.
 */
#include "app/game.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/utilities.h"
#include "engine/ads/ads_sdk.h"
#include "engine/ads/fake_ads.h"
#include "engine/core/log.h"
#include "engine/platform/random.h"
#include "engine/scene/scene_loader.h"
#include "engine/store/save_lock.h"
#include "engine/store/sqlite_store.h"

namespace kerb::app {

namespace fs = std::filesystem;

// KERB_SCENES wins without a look at the folder; the other candidates count only when they hold
// assets.json, and the first that does is taken. When none does, a relative name comes back, so
// the caller still has to test the result.
std::string FindScenesDir() {
    if (const char* env = std::getenv("KERB_SCENES"); env && *env) return env;
    std::vector<fs::path> searched;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        searched = {dir / "scenes", dir / "../share/kerb/scenes"};
        // The window program of an install lives in libexec/kerb/.
        if (dir.parent_path().filename() == "libexec")
            searched.push_back(dir / "../../share/kerb/scenes");
    }
#ifdef KERB_SOURCE_DIR
    searched.push_back(fs::path(KERB_SOURCE_DIR) / "scenes");
#endif
    for (const fs::path& p : searched)
        if (fs::exists(p / "assets.json", ec)) return fs::weakly_canonical(p, ec).string();
    // An install without its share/kerb folder: say where we looked, once.
    std::string where;
    for (const fs::path& p : searched)
        where += (where.empty() ? "" : ", ") + p.lexically_normal().string();
    std::fprintf(stderr,
                 "kerb: the game's scenes are missing (searched %s); name a folder with --scenes "
                 "or KERB_SCENES\n",
                 where.empty() ? "nothing" : where.c_str());
    return "scenes";
}

// An unset, empty or relative XDG_DATA_HOME is passed over, so HOME=/home/u alone gives
// /home/u/.local/share/kerb/save.db. Without HOME too, the save lands in the temporary folder.
std::string DefaultSavePath() {
    fs::path base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && fs::path(x).is_absolute())
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = fs::path(h) / ".local" / "share";
    else
        base = fs::temp_directory_path();
    return (base / "kerb" / "save.db").string();
}

namespace {

// A checked number changed outside the game reads as its default in play, which the game
// itself does not say: the player is told, once, before it is overwritten.
std::vector<std::string> ChangedChecks(const SettingsStore& store, const std::string& path) {
    struct Checked {
        const char* key;
        const std::string& check;
        const char* what;
    } const checked[] = {
        {"money", Utilities::moneyVerifyField, "the money balance, counted as 0"},
        {"playerCar", Utilities::playerCarVerifyField, "the race car, counted as the first car"}};
    std::vector<std::string> lines;
    for (const Checked& c : checked) {
        if (!store.HasKey(c.key)) continue;
        int value = store.GetInt(c.key, 0);
        // The stored text must equal Md5Sum of the decimal number, so 500 is compared with
        // Md5Sum("500"). A missing check value counts as changed, while an absent number was
        // skipped above.
        if (store.HasKey(c.check) &&
            store.GetString(c.check, "") == Utilities::Md5Sum(std::to_string(value)))
            continue;
        lines.push_back(fmt::format(
            "your save '{}' holds '{}' = {} without its check value, so it was changed outside "
            "the game: {}",
            path, c.key, value, c.what));
    }
    return lines;
}

}  // namespace

bool ScenesFolderExists(const std::string& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    std::fprintf(stderr, "kerb: no scenes folder \"%s\" (set --scenes or KERB_SCENES)\n",
                 dir.c_str());
    return false;
}

Game::Game(const GameOptions& options) : options_(options), world_(std::make_unique<World>()) {
    world_->random().Seed(options.seed);
}

Game::~Game() {
    // The order matters: the sink captures this and goes first, then the world with the store it
    // owns, and the lock last, so that the save is not released while its store is still open.
    if (logSink_) Log::RemoveSink(logSink_);
    world_.reset();
    lock_.reset();
}

bool Game::OpenSave() {
    if (options_.memory) return true;
    std::string path = options_.savePath.empty() ? DefaultSavePath() : options_.savePath;
    struct stat st;
    // A path that does not exist yet passes, since stat fails on it and the store may create the
    // file.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        Tell(
            fmt::format("the save '{}' is not a file but a {}; name a save file with --save, "
                        "or play without saving: --memory",
                        path, S_ISDIR(st.st_mode) ? "folder" : "device or other special file"));
        return false;
    }
    std::string error;
    // Taken before the store opens the file, and kept in a member so that it outlives this
    // function.
    lock_ = SaveLock::Acquire(path, &error);
    if (!lock_) {
        Tell(error);
        return false;
    }
    // The store's own warning is for the log; the player gets one plain line here.
    SqliteStoreOptions storeOptions;
    if (options_.runOwnSave) storeOptions.sync = StoreSync::Never;
    // What the store finds wrong in a save it can open (values it cannot read) is the
    // player's to know; a damaged or unusable save gets its own line below instead.
    std::vector<std::string> openWarnings;
    // Captures a local by reference, so it has to be removed again before this function returns.
    // The 10 characters cut off are "settings: ".
    int openSink = Log::AddSink([&openWarnings](LogLevel level, std::string_view text) {
        if (level != LogLevel::Info && text.rfind("settings: ", 0) == 0)
            openWarnings.emplace_back(text.substr(10));
    });
    auto store = SqliteStore::Open(path, storeOptions, &error);
    Log::RemoveSink(openSink);
    switch (store->OpenResult()) {
        case StoreOpenResult::Opened:
            // An echoed log has told the store's own lines already.
            for (const std::string& w : openWarnings)
                Tell("your save " + w, !Log::Echo());
            for (const std::string& line : ChangedChecks(*store, path))
                Tell(line);
            break;
        case StoreOpenResult::Created:
            break;
        case StoreOpenResult::Recovered:
            Tell(
                fmt::format("your save '{}' was damaged and could not be read; it was kept as "
                            "'{}' and the game starts from a new save",
                            path, store->BackupPath()));
            break;
        case StoreOpenResult::MemoryOnly: {
            // The store's sentence, without its prefix and its promise to play on in memory.
            std::string why = error;
            // Both ends are trimmed only where they match: "settings: X; changes will not be saved
            // this session" becomes "X", and the same words in mid-sentence stay.
            if (why.rfind("settings: ", 0) == 0) why.erase(0, 10);
            const std::string tail = "; changes will not be saved this session";
            if (auto at = why.rfind(tail);
                at != std::string::npos && at + tail.size() == why.size())
                why.erase(at);
            Tell(
                fmt::format("cannot save your progress: {}. Play without saving with --memory, "
                            "or name another save with --save",
                            why));
            // The store is dropped here without reaching the world, so save_ stays null and
            // FinishSave has nothing to flush.
            return false;
        }
    }
    // Must be read before the move below, which leaves store empty.
    save_ = store.get();
    world_->SetStore(std::move(store));
    // Checkpoint between scenes, off the frames' path.
    SqliteStore* raw = save_;
    world_->OnSceneLoaded([raw](const std::string&) { raw->Checkpoint(); });
    // Saving that fails during play is told on stderr even when the log is not echoed
    // there (the store warns once per run of failures).
    logSink_ = Log::AddSink([this](LogLevel level, std::string_view text) {
        // An echoed log prints the line itself, so then it is only added to the notices.
        if (level != LogLevel::Info && text.rfind("settings: ", 0) == 0)
            Tell(std::string(text.substr(10)), !Log::Echo());
    });
    return true;
}

void Game::Tell(std::string line, bool onStderr) {
    if (onStderr) std::fprintf(stderr, "kerb: %s\n", line.c_str());
    notices_.push_back(std::move(line));
}

// Success means that no writes are pending after the checkpoint. A run in memory has no save_ and
// succeeds at once.
bool Game::FinishSave() {
    if (!save_) return true;
    save_->Checkpoint();
    if (!save_->HasPendingWrites()) return true;
    std::fprintf(stderr, "kerb: your latest progress could not be saved to '%s'\n",
                 save_->Path().c_str());
    return false;
}

// Works only when the ads service has a fake behind it; without one, or for an unknown word, it
// returns false and changes no mode.
bool Game::SetAdsMode(const std::string& mode) {
    auto* fake = world_->Service<ads::AdsSdk>().fake();
    if (!fake) return false;
    if (mode == "ready")
        fake->SetMode(ads::FakeAdsMode::AlwaysReady);
    else if (mode == "none")
        fake->SetMode(ads::FakeAdsMode::NeverReady);
    else if (mode == "alternate")
        fake->SetMode(ads::FakeAdsMode::Alternating);
    else
        return false;
    return true;
}

bool Game::Setup() {
    scenesDir_ = options_.scenesDir.empty() ? FindScenesDir() : options_.scenesDir;
    if (!ScenesFolderExists(scenesDir_)) return false;
    SceneLoadResult errors;
    auto names = SceneLoader::RegisterFolder(*world_, scenesDir_, &errors);
    auto shapeFault = [](const SceneError& e) {
        return e.field.rfind("assets.meshes.", 0) == 0 || e.field.rfind("assets.sprites.", 0) == 0;
    };
    // One fault of another kind makes the whole list fatal: two bad meshes alone are warnings, but
    // two bad meshes and a bad scene field stop the game.
    if (!errors.ok() && options_.shapeFaultsDrawnPlain &&
        std::all_of(errors.errors.begin(), errors.errors.end(), shapeFault)) {
        for (auto& e : errors.errors)
            std::fprintf(stderr, "kerb: warning: %s (drawn plain)\n", e.ToString().c_str());
    } else if (!errors.ok()) {
        std::fputs(errors.Summary().c_str(), stderr);
        return false;
    }
    if (names.empty()) {
        std::fprintf(stderr, "kerb: no scene files in \"%s\"\n", scenesDir_.c_str());
        return false;
    }
    // The save is opened last, so a scene fault or an unknown ads mode ends the setup before a
    // save file is locked or created.
    return SetAdsMode(options_.adsMode) && OpenSave();
}

// Setup has to come first, because the names looked up here are the ones it registered.
bool Game::Start(const std::string& scene) {
    if (!world_->scenes().Has(scene)) {
        std::fprintf(stderr, "kerb: no scene \"%s\" (kerb scenes lists them)\n", scene.c_str());
        return false;
    }
    return world_->LoadSceneNow(scene);
}

}  // namespace kerb::app
