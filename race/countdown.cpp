#include "race/countdown.h"

#include <cmath>
#include <string>

#include "core/timer.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace kerb {

void Countdown::OnEnable() {
    timeLeft = count;
    stopTimer = false;
    ShowText();
}

void Countdown::OnUpdate() {
    if (stopTimer) return;
    timeLeft -= world().deltaTime();
    // The go text stays for disableTextTime, then the countdown leaves the screen.
    if (timeLeft <= -disableTextTime) {
        DisableText();
        return;
    }
    ShowText();
}

// Whole seconds left ("3", "2", "1"), then the go text.
void Countdown::ShowText() {
    Text* text = gameObject().GetComponent<Text>();
    if (!text) return;
    text->SetText(timeLeft > 0 ? std::to_string(int(std::ceil(timeLeft))) : GoText);
}

void Countdown::DisableText() {
    gameObject().SetActive(false);
}

}  // namespace kerb
