#include "world/car_behaviour.h"

namespace kerb {}  // namespace kerb
