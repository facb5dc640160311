// Asset tables (assets.json) from untrusted bytes: loaded or refused with errors, never a
// crash, a leak or a hang; a table that loads can be loaded again over itself, as a scene
// folder and a scene's own "assets" block do.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (kerb::Log::SetEcho(false), true);
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        kerb::World world;
        auto r = kerb::SceneLoader::LoadAssetsText(world, text, "assets.json");
        (void)r.Summary();
        if (r.ok()) (void)kerb::SceneLoader::LoadAssetsText(world, text, "assets.json");
    }
    kerb::Log::Clear();
    return 0;
}
