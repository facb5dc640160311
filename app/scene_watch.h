#pragma once
// `kerb window --watch`: notices scene files (and the asset table) saved while the game
// runs and checks them. A good scene file is used at the next load of its scene (or at
// once, when asked); a faulty one's errors are shown in the window, one a line, until it
// is saved again, and play goes on.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kerb {
class World;
}

namespace kerb::app {

class SceneWatch {
  public:
    // Registers the folder's scenes with the world from the texts last seen good.
    SceneWatch(World& world, std::string folder);
    // Looks at the files at most every half second; true when something was saved since.
    bool Poll(World& world);
    // The errors of the files as last saved; empty when they are all good.
    const std::vector<std::string>& messages() const { return messages_; }
    // Loads the active scene again from its file, unless that file has errors.
    bool ReloadActive(World& world);

  private:
    std::string folder_;
    std::map<std::filesystem::path, std::filesystem::file_time_type> seen_;
    std::map<std::filesystem::path, std::vector<std::string>> errors_;
    std::map<std::filesystem::path, std::shared_ptr<std::string>> good_;
    std::vector<std::string> messages_;
    double nextLook_ = 0;
};

}  // namespace kerb::app
