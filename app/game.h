#pragma once
// The game put together for a headless run: the world, its save, its scenes.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace kerb {
class SaveLock;
class SqliteStore;
}  // namespace kerb

namespace kerb::app {

inline constexpr const char* kFirstScene = "Logo";
// The exit code of a run whose progress could not all be saved.
inline constexpr int kExitNotSaved = 3;

struct GameOptions {
    std::string scenesDir;  // empty: found next to the program or in the source tree
    std::string savePath;   // SQLite save; empty with memory false: the default save
    bool memory = false;    // keep the save in memory only
    bool runOwnSave = false;  // the save is the run's own, deleted when it ends: never synced
    uint64_t seed = 1;
    std::string adsMode = "ready";  // ready | none | alternate
    // A malformed mesh or sprite shape in the asset table is told as a warning and drawn
    // plain (a unit box, a white box) instead of stopping the game: the window, where it
    // only changes a picture. The headless game and `kerb check` keep it an error.
    bool shapeFaultsDrawnPlain = false;
};

// The folder of the shipped scenes: $KERB_SCENES, then next to the program, then the
// source tree the program was built from.
std::string FindScenesDir();
// Says on stderr when DIR is no folder, which nothing else could be played from.
bool ScenesFolderExists(const std::string& dir);
// kerb/save.db under $XDG_DATA_HOME or ~/.local/share.
std::string DefaultSavePath();

class Game {
  public:
    explicit Game(const GameOptions& options);
    ~Game();
    // Registers the scenes and opens the save; false (with a message on stderr) when the
    // scenes cannot be read or the save cannot be written (another game holds it, it is not
    // a file, it is read-only...). A damaged save moved aside is told on stderr too.
    bool Setup();
    // Saves what is still unsaved; false (told on stderr) when progress could not be saved.
    bool FinishSave();
    bool Start(const std::string& scene);
    bool SetAdsMode(const std::string& mode);
    World& world() { return *world_; }
    const std::string& scenesDir() const { return scenesDir_; }
    // What the player was told about the save so far (damaged, edited, failing), oldest
    // first, each line also on stderr: the window shows them over the game.
    const std::vector<std::string>& saveNotices() const { return notices_; }

  private:
    bool OpenSave();
    void Tell(std::string line, bool onStderr = true);

    GameOptions options_;
    std::unique_ptr<SaveLock> lock_;  // released after the world (and its store) is gone
    std::unique_ptr<World> world_;
    std::string scenesDir_;
    SqliteStore* save_ = nullptr;  // owned by the world; null with --memory
    int logSink_ = 0;
    std::vector<std::string> notices_;
};

}  // namespace kerb::app
