/*
 * Turns a stored selection into a usable list position, testing for an empty list first because
 * then even car 0 does not exist. With 5 cars, 4 stays 4, while 5 and -1 become 0.
 */
#include "garage/shown_car.h"

#include <fmt/format.h>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace kerb {

int ShownCarIndex(int stored, size_t count, const Component& owner) {
    if (count == 0) {
        Log::Warning(
            fmt::format("{} on \"{}\" has no cars", owner.TypeName(), owner.gameObject().Path()));
        return -1;
    }
    if (stored >= 0 && size_t(stored) < count) return stored;
    Log::Warning(
        fmt::format("SelectedCarIndex {} is outside the {} cars; showing car 0", stored, count));
    return 0;
}

}  // namespace kerb
