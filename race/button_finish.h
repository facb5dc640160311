#pragma once
// Leaves the race scene for "preview"; time and sound are left as they are.
#include "engine/core/handle.h"
#include "race/button1.h"

namespace kerb {

class ButtonFinish : public Button1 {
  public:
    enum class State { Next = 0, Restart = 1 };

    ObjectRef pausedT;  // the object named "Paused"

    void OnCreate() override;
    void ButtonClick() override;
    void SetState(State state);

    KERB_DECLARE(ButtonFinish, KERB_BASE(Button1), KERB_FIELDS(pausedT), KERB_OPS(SetState))
};

}  // namespace kerb
