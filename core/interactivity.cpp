/*
 * Turns button presses into calls on the current car's lamp component. OnStart looks up the
 * GameController2 on the same object, and each handler then asks Lights for the target, passing
 * its own name so that a warning tells which button failed. Lights goes from hub to current car to
 * CarLights and returns null when a link is absent, which makes the press do nothing.
 */
#include "core/interactivity.h"

#include <fmt/format.h>

#include "car/car_lights.h"
#include "core/game_controller2.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace kerb {

void Interactivity::OnStart() {
    gameCtrl = gameObject().GetComponent<GameController2>();
    if (!gameCtrl)
        Log::Warning(fmt::format("Interactivity on \"{}\": no GameController2 on its object",
                                 gameObject().Path()));
}

// Looked up at each press: the current car may change. A car without lamps ignores the
// press rather than breaking the button.
CarLights* Interactivity::Lights(const char* handler) const {
    GameController2* hub = gameCtrl.get();
    SceneObject* car = hub ? hub->GetCurCar() : nullptr;
    // Reached both without a hub and with a hub that has no current car, so the one warning covers
    // two causes.
    if (!car) {
        Log::Warning(fmt::format("Interactivity.{}: no current car", handler));
        return nullptr;
    }
    auto* lights = car->GetComponent<CarLights>();
    if (!lights)
        Log::Warning(
            fmt::format("Interactivity.{}: car \"{}\" has no CarLights", handler, car->Path()));
    return lights;
}

void Interactivity::OnBtnOnLeftLight() {
    if (auto* l = Lights("OnBtnOnLeftLight")) l->OnLeftLight();
}
void Interactivity::OnBtnOnRightLight() {
    if (auto* l = Lights("OnBtnOnRightLight")) l->OnRightLight();
}
void Interactivity::OnBtnEmergencyLight() {
    if (auto* l = Lights("OnBtnEmergencyLight")) l->EmergencyLight();
}
void Interactivity::OnBtnOffLeftRightLight() {
    if (auto* l = Lights("OnBtnOffLeftRightLight")) l->ResetTurnLight();
}
void Interactivity::OnBtnFrontLight() {
    if (auto* l = Lights("OnBtnFrontLight")) l->FrontLight();
}
void Interactivity::OnBtnHorn() {
    if (auto* l = Lights("OnBtnHorn")) l->Horn();
}

}  // namespace kerb
