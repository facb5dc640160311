#include "garage/car_locker.h"

#include "engine/core/type_registry.h"

namespace kerb {}  // namespace kerb
