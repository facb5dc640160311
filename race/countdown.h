#pragma once
// The start countdown: counts down from `count` each time it is switched on, shows the
// seconds left on its text, then the go text, then switches itself off.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class Timer;

class Countdown : public Component {
  public:
    float count = 4.0f;
    std::string GoText = "GO !!!";
    float disableTextTime = 2.0f;
    float timeLeft = 0;
    bool stopTimer = false;
    Ref<Timer> timer;  // the scene's countdown; nothing reads it here

    void OnEnable() override;
    void OnUpdate() override;
    void DisableText();

    KERB_DECLARE(Countdown, KERB_FIELDS(count, GoText, disableTextTime),
                 KERB_STATE(timeLeft, stopTimer), KERB_FIELDS(timer), KERB_OPS(DisableText))

  private:
    void ShowText();
};

}  // namespace kerb
