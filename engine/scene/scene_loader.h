#pragma once
// Scenes as data files (JSON). A file lists objects (name, tag, layer, active flag,
// transform, children) with their components by registered type name and their fields
// by name; references name scene objects by path ("HUD/WinGui") or by id ("$hub"), and
// assets by name from the asset table (assets.json) in the same folder.
//
// Loading is all or nothing: the whole file is checked against the type registry before
// any object is made, and every fault is reported as FILE: OBJECT: FIELD: message.
#include <string>
#include <string_view>
#include <vector>

namespace kerb {

class World;

struct SceneError {
    std::string file;
    std::string object;  // path of the object, or empty
    std::string field;   // field (or key) at fault, or empty
    std::string message;
    int line = 0;  // where the parser knows it
    std::string ToString() const;
};

struct SceneLoadResult {
    std::vector<SceneError> errors;
    std::vector<SceneError> warnings;  // loaded anyway (a mesh drawn as a unit box)
    bool ok() const { return errors.empty(); }
    std::string Summary() const;  // errors, one a line
};

class SceneLoader {
  public:
    // Objects deeper than this in the file (or JSON nested deeper) are refused: parsers and
    // copies of the document recurse.
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxFileBytes = 16u << 20;

    // Reads an asset table file into the world's assets.
    static SceneLoadResult LoadAssets(World& world, const std::string& path);
    static SceneLoadResult LoadAssetsText(World& world, std::string_view text,
                                          const std::string& file);

    // Builds the scene of the file into the world (at once, as a scene builder does).
    static SceneLoadResult Build(World& world, const std::string& path);
    static SceneLoadResult BuildText(World& world, std::string_view text, const std::string& file);

    // The scene name a file declares ("scene"), or its file name without extension.
    static std::string SceneNameOf(const std::string& path);

    // Registers every scene file of the folder (and its asset table) with the world, so that
    // LoadScene(name) builds it. Returns the names registered. Each file's header is read
    // at once: a missing folder, an unreadable or malformed file, a name that is not a
    // string and two files declaring one scene are returned in `errors`, as are errors in
    // the asset table.
    static std::vector<std::string> RegisterFolder(World& world, const std::string& folder,
                                                   SceneLoadResult* errors = nullptr);

    // Checks a file without keeping anything: a scratch world with the assets.json beside
    // the file, or, when there is none, the one in `assetsFolder`.
    static SceneLoadResult Check(const std::string& path, const std::string& assetsFolder = {});
};

}  // namespace kerb
