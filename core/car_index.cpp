/*
 * Turns a stored car number into a position that can be used in a list, or -1 that callers must
 * test for before indexing.
 */
#include "core/car_index.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace kerb {

int CarIndexInList(int stored, size_t count, std::string_view key, const SceneObject& owner) {
    if (count == 0) {
        Log::Warning(fmt::format("{} {}: the car list of \"{}\" is empty; no car is placed", key,
                                 stored, owner.Path()));
        return -1;
    }
    // With three cars, 2 is returned unchanged, while 3 and -1 go on to the warning and give 0.
    if (stored >= 0 && size_t(stored) < count) return stored;
    Log::Warning(fmt::format("{} {} is outside the car list of \"{}\" ({} cars); car 0 is used",
                             key, stored, owner.Path(), count));
    return 0;
}

}  // namespace kerb
