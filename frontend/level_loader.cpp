/*
 * Schedules a scene load when the component starts and lets an ad push it back. Two routes end in
 * LoadLevel: the named delayed call, and a countdown in OnUpdate that runs after a hold.
 */
#include "frontend/level_loader.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"

namespace kerb {

namespace {
constexpr float kReleaseDelay = 2.1f;
constexpr float kHoldFallback = 30.0f;
}  // namespace

void LevelLoader::OnStart() {
    LoadLevelWithDelay(waitDelayForAds);
}

void LevelLoader::OnUpdate() {
    if (!isEmergencyLoadGame) return;
    emergencyLoadGameDelay -= world().deltaTime();
    // The flag drops before the load, so one hold triggers this route once.
    if (emergencyLoadGameDelay < 0) {
        isEmergencyLoadGame = false;
        LoadLevel();
    }
}

void LevelLoader::WaitAds(bool wait) {
    if (!wait) {
        LoadLevelWithDelay(kReleaseDelay);
        return;
    }
    // The countdown replaces the pending delayed call; a repeated hold starts it again from the
    // full length.
    isEmergencyLoadGame = true;
    emergencyLoadGameDelay = kHoldFallback;
    CancelInvoke("LoadLevel");
}

void LevelLoader::LoadLevel() {
    // The stored level overrides levelName, and without a stored one "Menu" is loaded.
    if (readLevelFromPrefs) {
        levelName = "Menu";
        if (world().store().HasKey("playerLevel"))
            levelName = world().store().GetString("playerLevel", levelName);
    }
    // An empty name would silently cancel any load already asked for.
    if (levelName.empty()) {
        Log::Warning(fmt::format("LevelLoader on \"{}\": levelName not set, no scene loaded",
                                 gameObject().Path()));
        return;
    }
    world().LoadScene(levelName);
}

void LevelLoader::LoadLevelWithDelay(float delay) {
    Invoke("LoadLevel", delay);
}

}  // namespace kerb
