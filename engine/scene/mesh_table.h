#pragma once
// The "meshes" section of an asset table: each mesh with the shape it is drawn with.
//
//   "meshes": {"wheel": {"shape": "cylinder", "size": [0.3, 0.7, 0.7], "axis": "x"},
//              "body": {"parts": [{"shape": "box", ...}, {"shape": "box", ...}]}, ...}
//
// A plain list of names is still read; those meshes have no shape (drawn as unit boxes)
// and each gets a warning.
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace kerb {

class AssetLibrary;
struct SceneLoadResult;

void LoadMeshTable(AssetLibrary& lib, const nlohmann::json& meshes, const std::string& file,
                   SceneLoadResult& r);

}  // namespace kerb
