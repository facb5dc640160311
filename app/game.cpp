#include "app/game.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/ads/ads_sdk.h"
#include "engine/ads/fake_ads.h"
#include "engine/core/log.h"
#include "engine/platform/random.h"
#include "engine/scene/scene_loader.h"
#include "engine/store/sqlite_store.h"

namespace kerb::app {

namespace fs = std::filesystem;

std::string FindScenesDir() {
    if (const char* env = std::getenv("KERB_SCENES"); env && *env) return env;
    std::vector<fs::path> searched;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        searched = {exe.parent_path() / "scenes", exe.parent_path() / "../share/kerb/scenes"};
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

Game::Game(const GameOptions& options) : options_(options), world_(std::make_unique<World>()) {
    world_->random().Seed(options.seed);
    if (!options.memory) {
        std::string path = options.savePath.empty() ? DefaultSavePath() : options.savePath;
        auto store = SqliteStore::Open(path);  // logs one warning and plays on when the file is bad
        SqliteStore* raw = store.get();
        world_->SetStore(std::move(store));
        // Checkpoint between scenes, off the frames' path.
        world_->OnSceneLoaded([raw](const std::string&) { raw->Checkpoint(); });
    }
}

Game::~Game() {
    world_.reset();
}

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
    if (!fs::is_directory(scenesDir_)) {
        std::fprintf(stderr, "kerb: no scenes folder \"%s\" (set --scenes or KERB_SCENES)\n",
                     scenesDir_.c_str());
        return false;
    }
    SceneLoadResult errors;
    auto names = SceneLoader::RegisterFolder(*world_, scenesDir_, &errors);
    if (!errors.ok()) {
        std::fputs(errors.Summary().c_str(), stderr);
        return false;
    }
    if (names.empty()) {
        std::fprintf(stderr, "kerb: no scene files in \"%s\"\n", scenesDir_.c_str());
        return false;
    }
    return SetAdsMode(options_.adsMode);
}

bool Game::Start(const std::string& scene) {
    if (!world_->scenes().Has(scene)) {
        std::fprintf(stderr, "kerb: no scene \"%s\" (kerb scenes lists them)\n", scene.c_str());
        return false;
    }
    return world_->LoadSceneNow(scene);
}

}  // namespace kerb::app
