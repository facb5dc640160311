#pragma once
// The mission countdown: runs on game time, stops itself at 0 and tells the hub.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class GameController;
class GuiController;

class Timer : public Component {
  public:
    float timeLeft = 0;
    bool startTimer = false;
    Ref<GameController> gameCtrl;
    Ref<GuiController> guiCtrl;

    void OnCreate() override;
    void OnUpdate() override;

    void StartTimer(float time);
    void StartTimer();
    void StopTimer();

    KERB_DECLARE(Timer, KERB_STATE(timeLeft, startTimer, gameCtrl, guiCtrl),
                 KERB_OP_AS(StartTimer, void(float)), KERB_OP_AS(StartTimer, void()),
                 KERB_OPS(StopTimer))
};

}  // namespace kerb
