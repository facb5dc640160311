/*
 * Keeps scene builders by name and swaps a world from one scene to another. LoadScene only stores
 * a name, a later call replacing an earlier one; LoadSceneNow drops that name and loads at once
 * through DoLoadScene. That runs the scene's preparer while the old roots still stand, destroys
 * those that don't survive, then builds. Each of its failures is logged and counted in
 * sceneLoadFaults_.
 */
#include "engine/core/scenes.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace kerb {

// --- scene registry --------------------------------------------------------------------

void SceneRegistry::Register(std::string name, SceneBuilder builder) {
    // Wrapped as a preparer that checks nothing and hands out a copy of the builder, so the scene
    // can be loaded again. A name registered twice keeps the later builder.
    builders_[std::move(name)] = [builder = std::move(builder)](World&, std::string*) {
        return builder;
    };
}
void SceneRegistry::RegisterPrepared(std::string name, ScenePreparer prepare) {
    builders_[std::move(name)] = std::move(prepare);
}
bool SceneRegistry::Has(std::string_view name) const {
    return builders_.find(name) != builders_.end();
}
const ScenePreparer* SceneRegistry::Find(std::string_view name) const {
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
    // A build or a sceneLoaded_ callback may itself load another scene, so success also needs this
    // one to be active still.
    return DoLoadScene(n) && activeScene_ == n;
}

bool World::DoLoadScene(const std::string& name) {
    const ScenePreparer* found = scenes_.Find(name);
    if (!found) {
        Log::Error(fmt::format("Scene \"{}\" cannot be loaded: no scene of that name", name));
        ++sceneLoadFaults_;
        return false;
    }
    ScenePreparer prepare = *found;  // the builder may register scenes
    // A file with faults is found out before the old scene goes, so the game plays on in it.
    std::string error;
    SceneBuilder build = prepare(*this, &error);
    if (!build) {
        Log::Error(fmt::format("Scene \"{}\" failed to load: {}", name, error));
        ++sceneLoadFaults_;
        return false;
    }
    unloading_ = true;
    // Walks a copy, since destroying a root changes roots_.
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
    // The survivors: if the build fails, only roots missing from this list are destroyed.
    std::vector<SceneObject*> before(roots_);
    building_ = true;
    ++buildDepth_;
    bool ok = build(*this, &error);
    --buildDepth_;
    // Stays true when this build ran inside another.
    building_ = buildDepth_ > 0;
    if (!ok) {
        Log::Error(fmt::format("Scene \"{}\" failed to load: {}", name, error));
        for (auto* r : std::vector<SceneObject*>(roots_))
            if (std::find(before.begin(), before.end(), r) == before.end()) DestroyNow(r);
        SweepDestroyed();
        // The old scene is already gone, so no scene is active now.
        activeScene_.clear();
        ++sceneLoadFaults_;
        return false;
    }
    if (HasObservers()) Trace("scene", name);
    for (auto* r : std::vector<SceneObject*>(roots_))
        RefreshActive(r);
    for (auto& fn : std::vector(sceneLoaded_))
        fn(name);
    return true;
}

void World::EndBuilding() {
    // Only the outermost end switches objects on: depth 2 drops to 1 and returns, 1 drops to 0 and
    // refreshes. A surplus call does nothing.
    if (buildDepth_ == 0) return;
    if (--buildDepth_ > 0) return;
    building_ = false;
    for (auto* r : std::vector<SceneObject*>(roots_))
        RefreshActive(r);
}

}  // namespace kerb
