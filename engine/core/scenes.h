#pragma once
// Scenes by name: the registry of builders (C++ functions or scene files) a world loads
// from. How a world loads one (at the end of the frame, the new one read and checked, the
// old scene torn down, the new one switched on once it is complete) is in scenes.cpp.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kerb {

class World;

using SceneBuilder = std::function<bool(World&, std::string* error)>;
// Reads and checks a scene while the scene it replaces still runs: the builder that makes
// it once the old one is gone, or none with the faults in *error (the old scene stays).
using ScenePreparer = std::function<SceneBuilder(World&, std::string* error)>;

class SceneRegistry {
  public:
    // A builder that has nothing to check first: its faults are found after the teardown.
    void Register(std::string name, SceneBuilder builder);
    void RegisterPrepared(std::string name, ScenePreparer prepare);
    bool Has(std::string_view name) const;
    const ScenePreparer* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

  private:
    std::map<std::string, ScenePreparer, std::less<>> builders_;
};

}  // namespace kerb
