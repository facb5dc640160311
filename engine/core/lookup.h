#pragma once
// Finding scene objects from a world's roots, as the logic does: by name (the first active
// one, depth first), by path from a root (active or not), by tag.
#include <functional>
#include <string_view>
#include <vector>

namespace kerb {

class SceneObject;

namespace detail {

// First active object with that name; "a/b" walks from a root named "a".
SceneObject* Find(const std::vector<SceneObject*>& roots, std::string_view nameOrPath);
// Active or not, by path from a root.
SceneObject* FindAny(const std::vector<SceneObject*>& roots, std::string_view path);
SceneObject* FindWithTag(const std::vector<SceneObject*>& roots, std::string_view tag);
std::vector<SceneObject*> FindAllWithTag(const std::vector<SceneObject*>& roots,
                                         std::string_view tag);
// Every live object, depth first from the roots in order.
void ForEachObject(const std::vector<SceneObject*>& roots,
                   const std::function<void(SceneObject&)>& fn);

}  // namespace detail
}  // namespace kerb
