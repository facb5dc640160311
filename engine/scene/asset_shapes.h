#pragma once
// The parts of the asset table that say how a sprite looks and how a sound clip sounds:
//   "sprites": ["logo", ...] or {"logo": {"shape": "rounded", "color": [r, g, b, a], ...}}
//              or {"padlock": {"parts": [{"shape": "ring", "box": [x0, y0, x1, y1]}, ...]}}
//   "sounds":  {"horn": {"length": 1.2, "wave": "square", "frequency": [400, 380], ...}}
// Every fault names its entry and field; a faulty sound is left out, a faulty sprite keeps
// its name with the plain look (a white box), as a sprite named without a shape does.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/scene/scene_loader.h"

namespace kerb {

class AssetLibrary;

// The plain form of a table, a list of names: `add` makes each asset and says whether it
// has a look already; one without is warned about as drawn as `fallback` ("a unit box").
void LoadNameList(const nlohmann::json& list, const std::string& file, const std::string& where,
                  SceneLoadResult& r, const std::function<bool(const std::string&)>& add,
                  const char* fallback);
void LoadSpriteTable(AssetLibrary& lib, const nlohmann::json& table, const std::string& file,
                     SceneLoadResult& r);
void LoadSoundTable(AssetLibrary& lib, const nlohmann::json& table, const std::string& file,
                    SceneLoadResult& r);

}  // namespace kerb
