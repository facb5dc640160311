#include "garage/car_part_category.h"

namespace kerb {}  // namespace kerb
