#include "race/gui_text_resize.h"

namespace kerb {}  // namespace kerb
