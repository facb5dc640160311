// Plays the example scene headless for a few seconds and checks the laps it counted.
// Usage: lap_counter SCENES_FOLDER SECONDS
#include <cstdio>
#include <memory>
#include <string>

#include "app/game_types.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/scene/scene_loader.h"
#include "engine/store/memory_store.h"
#include "engine/ui/widgets.h"
#include "lap_counter.h"

// Exit codes: 2 for wrong usage, 1 when loading fails or the shown text differs, 0 on a match.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCENES_FOLDER SECONDS\n", argv[0]);
        return 2;
    }
    kerb::app::RegisterGameTypes(kerb::TypeRegistry::Get());  // the engine's and the game's
    kerb::TypeRegistry::Get().Add<LapCounter>();

    kerb::World world;
    world.SetStore(std::make_unique<kerb::MemoryStore>());
    kerb::SceneLoadResult errors;
    kerb::SceneLoader::RegisterFolder(world, argv[1], &errors);
    if (!errors.ok() || !world.LoadSceneNow("Track")) {
        std::fprintf(stderr, "%s", errors.Summary().c_str());
        return 1;
    }
    int seconds = std::stoi(argv[2]);
    // One frame beyond the whole seconds, 181 for 3 s, because float sums of 1/60 can fall just
    // short of the last lap.
    for (int frame = 0; frame < seconds * 60 + 1; ++frame)
        world.Step(1.0f / 60.0f);

    kerb::SceneObject* label = world.Find("Canvas/Laps");
    std::string shown = label ? label->GetComponent<kerb::Text>()->text() : "";
    // Equals the seconds played only if the scene's laps last one second and its prefix is "Laps:
    // ".
    std::string expected = "Laps: " + std::to_string(seconds);
    std::printf("%s\n", shown.c_str());
    return shown == expected ? 0 : 1;
}
