#pragma once
// Which car a garage or showroom opens on, from the stored selection.
#include <cstddef>
#include <string_view>

namespace kerb {

class Component;

// `stored` when it is a position in a list of `count` cars; otherwise car 0 with one warning
// (the store is left as it is: the next Select overwrites it). -1, with a warning naming
// `owner`, when the list is empty.
int ShownCarIndex(int stored, size_t count, const Component& owner);

}  // namespace kerb
