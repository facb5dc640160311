#include "race/countdown.h"

#include "core/timer.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"

namespace kerb {

void Countdown::OnEnable() {
    timeLeft = count;
    stopTimer = false;
}

void Countdown::OnUpdate() {
    if (!stopTimer) timeLeft -= world().deltaTime();
}

void Countdown::DisableText() {
    gameObject().SetActive(false);
}

KERB_REGISTER_TYPE(Countdown) {
    type.Field("count", &Countdown::count)
        .Field("GoText", &Countdown::GoText)
        .Field("disableTextTime", &Countdown::disableTextTime)
        .Field("timeLeft", &Countdown::timeLeft)
        .Field("stopTimer", &Countdown::stopTimer)
        .Field("timer", &Countdown::timer)
        .Op("DisableText", &Countdown::DisableText);
}

}  // namespace kerb
