#pragma once
// The parts of the asset table that say how a sprite looks and how a sound clip sounds:
//   "sprites": ["logo", ...] or {"logo": {"shape": "rounded", "color": [r, g, b, a], ...}}
//              or {"padlock": {"parts": [{"shape": "ring", "box": [x0, y0, x1, y1]}, ...]}}
//   "sounds":  {"horn": {"length": 1.2, "wave": "square", "frequency": [400, 380], ...}}
// Every fault names its entry and field; a faulty sound is left out, a faulty sprite keeps
// its name with the plain look (a white box), as a sprite named without a shape does.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/scene/scene_loader.h"

namespace kerb {

class AssetLibrary;

void LoadSpriteTable(AssetLibrary& lib, const nlohmann::json& table, const std::string& file,
                     SceneLoadResult& r);
void LoadSoundTable(AssetLibrary& lib, const nlohmann::json& table, const std::string& file,
                    SceneLoadResult& r);

}  // namespace kerb
