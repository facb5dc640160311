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

}  // namespace kerb
