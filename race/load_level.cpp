#include "race/load_level.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace kerb {

void LoadLevel::ButtonClick() {
    // Both are global and outlive the scene, so they are restored even without a target.
    world().audio().SetPaused(false);
    world().SetTimeScale(1);
    if (levelName.empty()) {
        Log::Warning("Level Scene not setup");
        return;
    }
    world().LoadScene(levelName);
}

}  // namespace kerb
