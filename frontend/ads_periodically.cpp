#include "frontend/ads_periodically.h"

#include "engine/core/type_registry.h"

namespace kerb {}  // namespace kerb
