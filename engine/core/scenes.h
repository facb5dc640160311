#pragma once
// Scenes by name: the registry of builders (C++ functions or scene files) a world loads
// from. How a world loads one (at the end of the frame, the old scene torn down, the new
// one switched on once it is complete) is in scenes.cpp beside it.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kerb {

class World;

using SceneBuilder = std::function<bool(World&, std::string* error)>;

class SceneRegistry {
  public:
    void Register(std::string name, SceneBuilder builder);
    bool Has(std::string_view name) const;
    const SceneBuilder* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

  private:
    std::map<std::string, SceneBuilder, std::less<>> builders_;
};

}  // namespace kerb
