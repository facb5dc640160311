#include "world/car_behaviour.h"

#include "engine/core/type_registry.h"

namespace kerb {}  // namespace kerb
