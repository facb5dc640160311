#pragma once
// Marker component of the race scene's gold display; it has no behaviour.
#include "engine/core/component.h"

namespace kerb {

class GoldCounter : public Component {
    KERB_DECLARE(GoldCounter)
};

}  // namespace kerb
