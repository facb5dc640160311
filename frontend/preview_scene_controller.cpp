#include "frontend/preview_scene_controller.h"

namespace kerb {}  // namespace kerb
