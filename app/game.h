#pragma once
// The game put together for a headless run: the world, its save, its scenes.
#include <memory>
#include <string>

#include "engine/core/world.h"

namespace kerb::app {

inline constexpr const char* kFirstScene = "Logo";

struct GameOptions {
    std::string scenesDir;  // empty: found next to the program or in the source tree
    std::string savePath;   // SQLite save; empty with memory false: the default save
    bool memory = false;    // keep the save in memory only
    uint64_t seed = 1;
    std::string adsMode = "ready";  // ready | none | alternate
};

// The folder of the shipped scenes: $KERB_SCENES, then next to the program, then the
// source tree the program was built from.
std::string FindScenesDir();
// kerb/save.db under $XDG_DATA_HOME or ~/.local/share.
std::string DefaultSavePath();

class Game {
  public:
    explicit Game(const GameOptions& options);
    ~Game();
    // Registers the scenes; false (with a message on stderr) when they cannot be read.
    bool Setup();
    bool Start(const std::string& scene);
    bool SetAdsMode(const std::string& mode);
    World& world() { return *world_; }
    const std::string& scenesDir() const { return scenesDir_; }

  private:
    GameOptions options_;
    std::unique_ptr<World> world_;
    std::string scenesDir_;
};

}  // namespace kerb::app
