#include "garage/car_part_category.h"

#include "engine/core/type_registry.h"

namespace kerb {}  // namespace kerb
