#pragma once
// The parts of the asset table that say how a sprite looks and how a sound clip sounds:
//   "sprites": ["logo", ...] or {"logo": {"shape": "rounded", "color": [r, g, b, a], ...}}
//   "sounds":  {"horn": {"length": 1.2, "wave": "square", "frequency": [400, 380], ...}}
// Every fault names its entry and field; a faulty entry is left out.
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
