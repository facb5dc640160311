// Scene files from untrusted bytes: every input must end as a result (built or a list of
// errors), never as a crash, a leak or a hang. The input is one scene file; the shipped asset
// table is loaded first so that the shipped scenes, as seeds, build all the way.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/game_types.h"
#include "engine/core/log.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/scene/scene_loader.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Setup {
    std::string assets;
    std::string folder;  // holds assets.json, so that Check finds the table as for a shipped file
    std::string file;
    Setup() {
        kerb::Log::SetEcho(false);
        kerb::app::RegisterGameTypes(kerb::TypeRegistry::Get());
        assets = ReadAll(KERB_FUZZ_ASSETS);
        char tmpl[] = "/tmp/kerb-fuzz-scene-XXXXXX";
        if (char* d = mkdtemp(tmpl)) {
            folder = d;
            std::ofstream(folder + "/assets.json", std::ios::binary) << assets;
            file = folder + "/input.json";
        }
    }
    ~Setup() {
        if (folder.empty()) return;
        std::remove(file.c_str());
        std::remove((folder + "/assets.json").c_str());
        rmdir(folder.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        // Build into a fresh world, then tear it down with whatever was made.
        kerb::World world;
        if (!setup.assets.empty())
            kerb::SceneLoader::LoadAssetsText(world, setup.assets, "assets.json");
        auto r = kerb::SceneLoader::BuildText(world, text, "input.json");
        if (!r.ok() && r.errors.empty()) __builtin_trap();
        (void)r.Summary();
    }
    {
        // The same bytes as an asset table.
        kerb::World world;
        (void)kerb::SceneLoader::LoadAssetsText(world, text, "assets.json");
    }
    if (!setup.file.empty()) {
        // Checking plans only, in its own scratch world, from a file as `kerb check` reads it.
        std::ofstream(setup.file, std::ios::binary | std::ios::trunc)
            .write(text.data(), std::streamsize(text.size()));
        (void)kerb::SceneLoader::Check(setup.file);
        (void)kerb::SceneLoader::SceneNameOf(setup.file);
    }
    kerb::Log::Clear();  // the log keeps lines; the fuzzer runs millions of inputs
    return 0;
}
