#include "garage/car_locker.h"

namespace kerb {}  // namespace kerb
