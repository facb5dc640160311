#pragma once
// The start countdown's counter: counts down from `count` each time it is switched on.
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

    KERB_DECLARE(Countdown, KERB_FIELDS(count, GoText, disableTextTime, timeLeft, stopTimer, timer),
                 KERB_OPS(DisableText))
};

}  // namespace kerb
