#pragma once
// The car index a driving scene spawns from a stored value, kept inside its car list.
#include <cstddef>
#include <string_view>

namespace kerb {

class SceneObject;

// `stored` when it is a position in a list of `count` cars; otherwise car 0 with one
// warning naming the key, the value and the owner (the store is left as it is). -1 when
// the list is empty.
int CarIndexInList(int stored, size_t count, std::string_view key, const SceneObject& owner);

}  // namespace kerb
