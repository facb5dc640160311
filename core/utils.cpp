#include "core/utils.h"

#include <fmt/format.h>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace kerb {

void Utils::SetTimeScale(float timescale) {
    world().SetTimeScale(timescale);
    world().audio().SetPaused(timescale < 0.5f);
}

void Utils::LoadScene(const std::string& name) {
    // An empty name would quietly cancel any load already asked for in this frame.
    if (name.empty()) {
        Log::Warning(
            fmt::format("Utils on \"{}\": LoadScene without a scene name", gameObject().Path()));
        return;
    }
    world().LoadScene(name);
}

void Utils::RestartScene() {
    world().LoadScene(world().activeSceneName());
}

}  // namespace kerb
