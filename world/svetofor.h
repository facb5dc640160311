#pragma once
// A traffic-light pole the player can knock over: the first hit by the player's car makes
// it a free physical body.
#include "engine/core/component.h"

namespace kerb {

class svetofor : public Component {
  public:
    bool triggered = false;

    void OnCollisionEnter(const Collision& collision) override;

    KERB_DECLARE(svetofor, KERB_STATE(triggered))
};

}  // namespace kerb
