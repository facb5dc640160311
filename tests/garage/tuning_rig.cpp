#include "tests/garage/tuning_rig.h"

#include "tests/support/test_world.h"

namespace kerb::test {

// The rig's own type, known by name as the game's are.
[[maybe_unused]] const bool kRigTypes = RegisterTypes<PartProbe>();

}  // namespace kerb::test
