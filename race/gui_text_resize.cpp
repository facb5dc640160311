#include "race/gui_text_resize.h"

#include "engine/core/type_registry.h"

namespace kerb {}  // namespace kerb
