/*
 * Runs the driving scene: it brings in the selected car, toggles pause, leaves for other scenes
 * and hands button and mission calls to the components that do the work. OnCreate gathers the
 * components on its own object, and OnStart loads the car into curCar, which the light, horn and
 * reset handlers use from then on. SetPause moves isPause, the sound, the GUI and the world's time
 * scale together. Timer, money and mission calls are dropped silently when their target is absent,
 * whereas light and horn calls log a warning.
 */
#include "core/game_controller.h"

#include <fmt/format.h>

#include "car/car_lights.h"
#include "core/car_index.h"
#include "core/player_money.h"
#include "core/timer.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/store/settings_store.h"
#include "engine/vehicle/vehicle.h"
#include "hud/gui_controller.h"

namespace kerb {

namespace {
// Above zero but tiny, so game time almost stands still: one real second counts as a billionth of
// a second.
constexpr float kPausedTimeScale = 1e-9f;

// Logs the reason itself and returns null in both failure cases, so the handlers need only a null
// test. The handler argument is just the name shown in the warning.
CarLights* LightsOf(const ObjectRef& car, const char* handler) {
    SceneObject* c = car.get();
    if (!c) {
        Log::Warning(fmt::format("GameController.{}: no current car", handler));
        return nullptr;
    }
    auto* lights = c->GetComponent<CarLights>();
    if (!lights)
        Log::Warning(
            fmt::format("GameController.{}: car \"{}\" has no CarLights", handler, c->Path()));
    return lights;
}
}  // namespace

void GameController::OnCreate() {
    guiCtrl = gameObject().GetComponent<GuiController>();
    timer = gameObject().GetComponent<Timer>();
    money = gameObject().GetComponent<PlayerMoney>();
}

void GameController::OnStart() {
    LoadCar();
    // A scene entered from a paused one starts running, unless the player has paused it
    // already, in the first frame, before this start-up.
    if (!isPause) {
        world().SetTimeScale(1);
        world().audio().SetPaused(false);
    }
    weAreInMission = false;
}

void GameController::OnUpdate() {
    // Acts on release of the key, and the same key both pauses and resumes until the game is over.
    if (world().input().GetKeyUp("Escape") && !isGameOver) SetPause();
}

void GameController::OnBtnPause() {
    if (!isGameOver) SetPause();
}

void GameController::OnBtnContinue() {
    // The same toggle as the pause button, so it resumes only if the game is paused at the time of
    // the call.
    SetPause();
}

void GameController::SetPause() {
    // Flipped first, because the sound, the GUI and the time scale below all take the new value.
    isPause = !isPause;
    world().audio().SetPaused(isPause);
    if (auto* gui = guiCtrl.get()) gui->Pause(isPause);
    world().SetTimeScale(isPause ? kPausedTimeScale : 1.0f);
}

void GameController::OnBtnRestart() {
    // Time scale and sound are global and outlive the scene.
    world().SetTimeScale(1);
    world().audio().SetPaused(false);
    world().LoadScene(loadingLevelName);
}

void GameController::OnBtnMenu() {
    world().SetTimeScale(1);
    world().audio().SetPaused(false);
    world().LoadScene(menuLevelName);
}

void GameController::OnBtnReset() {
    SceneObject* car = curCar.get();
    if (!car) return;
    // The offset is added to the current position, so presses add up: from (5, 0, 5) the car goes
    // to (6, 1, 6), then (7, 2, 7). Its heading is lost with the rotation.
    car->SetPosition(car->position() + Vec3(1, 1, 1));
    car->SetRotation(Identity());
}

void GameController::PauseTime() {
    // Touches the time scale alone; isPause, the sound and the GUI stay as they are. A later
    // SetPause sets the scale from isPause, whatever was chosen here.
    world().SetTimeScale(kPausedTimeScale);
}

void GameController::UnpauseTime() {
    world().SetTimeScale(1);
}

void GameController::AddMoney(int moneyAmount) {
    if (auto* m = money.get()) m->AddMoney(moneyAmount, false);
}

void GameController::StartTimer(float time) {
    if (auto* t = timer.get()) t->StartTimer(time);
}

void GameController::StopTimer() {
    if (auto* t = timer.get()) t->StopTimer();
}

void GameController::TimeIsOut() {
    if (MissionTimeOut* mc = missionsController.get()) mc->TimeIsOut();
}

bool GameController::CanShowAds() const {
    return !weAreInMission;
}

void GameController::LoadCar() {
    auto& store = world().store();
    int stored = store.HasKey("SelectedCarIndex") ? store.GetInt("SelectedCarIndex") : 0;
    int index = CarIndexInList(stored, cars.size(), "SelectedCarIndex", gameObject());
    // Every listed car goes off first, so at most the chosen one is active afterwards, however
    // many the scene had switched on.
    for (auto& c : cars)
        if (c) c->SetActive(false);
    if (index < 0) return;
    curCar = cars[size_t(index)];
    SceneObject* car = curCar.get();
    // An empty entry in the list leaves curCar empty as well: the light and horn handlers then
    // warn, and OnBtnReset does nothing.
    if (!car) {
        Log::Warning(
            fmt::format("GameController on \"{}\": car {} is not set", gameObject().Path(), index));
        return;
    }
    car->SetActive(true);
    if (SceneObject* sp = startPoint.get()) {
        car->SetPosition(sp->position());
        car->SetRotation(sp->rotation());
    }
    if (auto* c = cam.get()) c->SetTarget(car);
}

// The find-the-car mission announces taking the car (1) and giving it back (-1). The player
// keeps the car the hub spawned, with its camera, lights and controls; the found car stays
// a prop of the mission. Answering keeps the message from being reported as lost.
void GameController::SwitchCar(int) {}

void GameController::OnBtnOnLeftLight() {
    if (auto* l = LightsOf(curCar, "OnBtnOnLeftLight")) l->OnLeftLight();
}
void GameController::OnBtnOnRightLight() {
    if (auto* l = LightsOf(curCar, "OnBtnOnRightLight")) l->OnRightLight();
}
void GameController::OnBtnEmergencyLight() {
    if (auto* l = LightsOf(curCar, "OnBtnEmergencyLight")) l->EmergencyLight();
}
void GameController::OnBtnOffLeftRightLight() {
    if (auto* l = LightsOf(curCar, "OnBtnOffLeftRightLight")) l->ResetTurnLight();
}
void GameController::OnBtnFrontLight() {
    if (auto* l = LightsOf(curCar, "OnBtnFrontLight")) l->FrontLight();
}
void GameController::OnBtnHorn() {
    if (auto* l = LightsOf(curCar, "OnBtnHorn")) l->Horn();
}

}  // namespace kerb
