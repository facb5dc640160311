#include "race/gold_counter.h"

namespace kerb {}  // namespace kerb
