#include "garage/common_part.h"

#include "engine/core/type_registry.h"

namespace kerb {}  // namespace kerb
