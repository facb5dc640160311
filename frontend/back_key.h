#pragma once
// Escape, a phone's back key, clicks the button it sits on while that button is up: the way
// back (to the menu) of a scene that has no pause of its own.
#include "engine/core/component.h"

namespace kerb {

class BackKey : public Component {
  public:
    void OnUpdate() override;

    KERB_DECLARE(BackKey)
};

}  // namespace kerb
