#pragma once
// Toggles the pause menu through the scene's "Paused" object.
#include "engine/core/handle.h"
#include "race/button1.h"

namespace kerb {

class Paused;

class Continue : public Button1 {
  public:
    ObjectRef pausedT;   // the object named "Paused"
    Ref<Paused> paused;  // set in some scenes; the toggle goes through pausedT

    void OnCreate() override;
    void ButtonClick() override;

    KERB_DECLARE(Continue, KERB_BASE(Button1), KERB_FIELDS(pausedT, paused))
};

}  // namespace kerb
