#pragma once
// Schedules UnhideButton after hideTime; the button itself stays as the scene has it.
#include "engine/core/component.h"

namespace kerb {

class ButtonHide : public Component {
  public:
    float hideTime = 1.0f;

    void OnStart() override;
    void UnhideButton();

    KERB_DECLARE(ButtonHide, KERB_FIELDS(hideTime), KERB_OPS(UnhideButton))
};

}  // namespace kerb
