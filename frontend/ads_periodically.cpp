#include "frontend/ads_periodically.h"

namespace kerb {}  // namespace kerb
