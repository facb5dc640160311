#include "frontend/preview_scene_controller.h"

#include "engine/core/type_registry.h"

namespace kerb {}  // namespace kerb
