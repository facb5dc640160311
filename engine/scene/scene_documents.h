#pragma once
// Scene, prefab and asset files as parsed JSON documents. A file is parsed once per run and
// shared by every load that names it; each load reads it again, and parses it again only when
// its bytes changed, as a file saved while the window watches does.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/scene_loader.h"

namespace kerb::scene_documents {

using Json = nlohmann::json;
using Document = std::shared_ptr<const Json>;

// The whole file; false with the reason (unreadable, larger than kMaxFileBytes).
bool ReadFile(const std::string& path, std::string& out, std::string& error);

// Parses a JSON object; false with the fault (and its line) in r.
bool Parse(std::string_view text, const std::string& file, Json& doc, SceneLoadResult& r);

// The file's document from the run's cache, read and parsed when it is new or changed;
// null with the faults in r, or a read failure in *unreadable when that is given.
Document Load(const std::string& path, SceneLoadResult& r, std::string* unreadable = nullptr);

// The scene name of a file that opens with {"scene": "NAME", ...}, read without parsing the
// rest; nullopt when it opens any other way (the caller parses the file to know).
std::optional<std::string> DeclaredName(std::string_view text);

// The line of `node`, a value inside `root`, in the text `root` was parsed from; 0 when it is
// not there (a copy made while planning). Slow: for telling a fault, not for loading.
int LineOfValue(std::string_view text, const Json& root, const Json* node);

// How many times files were parsed into documents (not counting cache hits) in this
// process: what tests of "parsed once" look at.
size_t ParseCount();

}  // namespace kerb::scene_documents
