/*
 * Counts timeLeft down by the frame's delta while startTimer is set, tells the hub at zero and
 * passes the value to the HUD.
 */
#include "core/timer.h"

#include <fmt/format.h>

#include "core/game_controller.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/text.h"
#include "hud/gui_controller.h"

namespace kerb {

void Timer::OnCreate() {
    SceneObject* main = world().FindWithTag("MAIN");
    if (!main) {
        Log::Warning(fmt::format("Timer on \"{}\": no object tagged MAIN", gameObject().Path()));
        return;
    }
    gameCtrl = main->GetComponent<GameController>();
    guiCtrl = main->GetComponent<GuiController>();
}

void Timer::OnUpdate() {
    if (!startTimer) return;
    timeLeft -= world().deltaTime();
    // The negated test ends the countdown for NaN too.
    if (!(timeLeft > 0)) {
        // Cleared before the hub is called, so a StartTimer made inside TimeIsOut stays in force
        // and its new time is what gets shown below.
        startTimer = false;
        timeLeft = 0;
        if (auto* gc = gameCtrl.get()) gc->TimeIsOut();
    }
    if (auto* gui = guiCtrl.get()) gui->ShowTimer(FormatNumber(timeLeft, "00.00"));
}

void Timer::StartTimer(float time) {
    timeLeft = time;
    startTimer = true;
}

void Timer::StartTimer() {
    // Continues from whatever timeLeft StopTimer left.
    startTimer = true;
}

void Timer::StopTimer() {
    startTimer = false;
}

}  // namespace kerb
