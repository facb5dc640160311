#include "engine/core/scenes.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace kerb {

// --- scene registry --------------------------------------------------------------------

void SceneRegistry::Register(std::string name, SceneBuilder builder) {
    builders_[std::move(name)] = std::move(builder);
}
bool SceneRegistry::Has(std::string_view name) const {
    return builders_.find(name) != builders_.end();
}
const SceneBuilder* SceneRegistry::Find(std::string_view name) const {
    auto it = builders_.find(name);
    return it == builders_.end() ? nullptr : &it->second;
}
std::vector<std::string> SceneRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [n, b] : builders_)
        out.push_back(n);
    return out;
}

// --- scenes ----------------------------------------------------------------------------

void World::LoadScene(std::string_view name) {
    pendingScene_ = std::string(name);
}

bool World::LoadSceneNow(std::string_view name) {
    pendingScene_.clear();
    std::string n(name);
    if (!scenes_.Has(n)) {
        DoLoadScene(n);  // logs
        return false;
    }
    DoLoadScene(n);
    return activeScene_ == n;
}

void World::DoLoadScene(const std::string& name) {
    const SceneBuilder* builder = scenes_.Find(name);
    if (!builder) {
        Log::Error(fmt::format("Scene \"{}\" cannot be loaded: no scene of that name", name));
        return;
    }
    SceneBuilder build = *builder;  // the builder may register scenes
    unloading_ = true;
    for (auto* r : std::vector<SceneObject*>(roots_))
        if (!r->survives_) DestroyNow(r);
    FlushDestroys();
    unloading_ = false;
    hooks_.Compact();
    activeScene_ = name;
    clock_.timeSinceLevelLoad = 0;
    // Time scale and sound pause are global; a scene left while paused must not hand its
    // pause on. A scene that starts paused says so in its own start-up.
    SetTimeScale(1);
    audio_->SetPaused(false);
    std::vector<SceneObject*> before(roots_);
    building_ = true;
    ++buildDepth_;
    std::string error;
    bool ok = build(*this, &error);
    --buildDepth_;
    building_ = buildDepth_ > 0;
    if (!ok) {
        Log::Error(fmt::format("Scene \"{}\" failed to load: {}", name, error));
        for (auto* r : std::vector<SceneObject*>(roots_))
            if (std::find(before.begin(), before.end(), r) == before.end()) DestroyNow(r);
        SweepDestroyed();
        activeScene_.clear();
        return;
    }
    if (HasObservers()) Trace("scene", name);
    for (auto* r : std::vector<SceneObject*>(roots_))
        RefreshActive(r);
    for (auto& fn : std::vector(sceneLoaded_))
        fn(name);
}

void World::EndBuilding() {
    if (buildDepth_ == 0) return;
    if (--buildDepth_ > 0) return;
    building_ = false;
    for (auto* r : std::vector<SceneObject*>(roots_))
        RefreshActive(r);
}

}  // namespace kerb
