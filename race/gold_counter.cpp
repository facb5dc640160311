#include "race/gold_counter.h"

#include "engine/core/type_registry.h"

namespace kerb {}  // namespace kerb
