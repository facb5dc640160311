/*
 * Lets scene files be edited while the game runs. The constructor reads each scene's JSON text
 * into a shared string and registers a builder that works from it. Poll finds files with a new
 * write time, checks them, and puts a good text into that same string, so the next load picks it
 * up without registering again. Files that fail the check go into an error map, which feeds the
 * message lines and makes ReloadActive refuse their scene.
 */
#include "app/scene_watch.h"

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/scene_loader.h"

namespace kerb::app {

namespace fs = std::filesystem;

namespace {
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

SceneWatch::SceneWatch(World& world, std::string folder) : folder_(std::move(folder)) {
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder_, ec)) {
        if (e.path().extension() != ".json") continue;
        // Stamped before the asset table is skipped, so Poll watches that file too, and its first
        // look reports only what changed since this point.
        seen_[e.path()] = fs::last_write_time(e.path(), ec);
        if (e.path().filename() == "assets.json") continue;
        // Each scene builds from the last good text of its file, so a file saved half
        // written or wrong never takes the game down.
        auto text = std::make_shared<std::string>(Read(e.path()));
        good_[e.path()] = text;
        std::string file = e.path().string();
        world.scenes().Register(SceneLoader::SceneNameOf(file),
                                [text, file](World& w, std::string* error) {
                                    auto r = SceneLoader::BuildText(w, *text, file);
                                    if (!r.ok() && error) *error = r.Summary();
                                    return r.ok();
                                });
    }
}

bool SceneWatch::Poll(World& world) {
    double now = Now();
    if (now < nextLook_) return false;
    // Counted from this look, not from the last due time, so a long pause leads to one look and
    // not a burst of them.
    nextLook_ = now + 0.5;
    bool changed = false;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder_, ec)) {
        if (e.path().extension() != ".json") continue;
        auto stamp = fs::last_write_time(e.path(), ec);
        // The old stamp stays, so a file whose time can't be read now is tried again at the next
        // look.
        if (ec) continue;
        auto it = seen_.find(e.path());
        // Any different time counts as a save, even an older one, as when a backup is copied back.
        if (it != seen_.end() && it->second == stamp) continue;
        seen_[e.path()] = stamp;
        changed = true;
        SceneLoadResult r = SceneLoader::Check(e.path().string());
        std::vector<std::string> lines;
        for (auto& err : r.errors)
            lines.push_back(err.ToString());
        if (lines.empty()) {
            errors_.erase(e.path());
            Log::Info(fmt::format("{} saved: used at the next load of its scene (F5: now)",
                                  e.path().filename().string()));
            if (e.path().filename() == "assets.json")
                SceneLoader::LoadAssets(world, e.path().string());
            else if (auto g = good_.find(e.path()); g != good_.end())
                *g->second = Read(e.path());
        } else {
            errors_[e.path()] = lines;
        }
    }
    // Rebuilt from the whole error map, so a fixed file's lines go while other files keep theirs.
    // With 15 errors the heading says 15 and the first 12 follow.
    if (changed) {
        messages_.clear();
        for (auto& [path, lines] : errors_) {
            messages_.push_back(fmt::format("{}: {} error(s), the file as saved is not used:",
                                            path.filename().string(), lines.size()));
            for (size_t i = 0; i < lines.size() && i < 12; ++i)
                messages_.push_back("  " + lines[i]);
        }
    }
    return changed;
}

bool SceneWatch::ReloadActive(World& world) {
    const std::string& scene = world.activeSceneName();
    for (auto& [path, lines] : errors_)
        if (SceneLoader::SceneNameOf(path.string()) == scene) return false;
    world.LoadScene(scene);
    return true;
}

}  // namespace kerb::app
