#include "garage/common_part.h"

namespace kerb {}  // namespace kerb
