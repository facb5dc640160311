/*
 * Gives the mission scripts their common steps, built on two references that OnCreate looks up:
 * the hub's game controller and its HUD. The helpers that use them resolve the reference at each
 * call and do nothing, or return null, when it is empty. Award, timer, arrow and mission flags go
 * through the controller, while texts and panels go through the HUD.
 */
#include "missions/mission.h"

#include <fmt/format.h>

#include "core/game_controller.h"
#include "core/timer.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "hud/gui_controller.h"
#include "hud/translating_panel.h"
#include "missions/navigator.h"

namespace kerb {

// False means there is no hub, and both references keep their old values. True only says that the
// tagged object exists: either reference may still be empty if the hub lacks that component.
bool FindCityHub(World& world, Ref<GameController>& gameCtrl, Ref<GuiController>& guiCtrl) {
    SceneObject* hub = world.FindWithTag("MAIN");
    if (!hub) {
        Log::Warning("GameObject MAIN not found. This is NO GOOD !");
        return false;
    }
    gameCtrl = hub->GetComponent<GameController>();
    guiCtrl = hub->GetComponent<GuiController>();
    return true;
}

void Mission::OnCreate() {
    FindCityHub(world(), gameCtrl, guiCtrl);
}

SceneObject* Mission::Hub() const {
    GameController* g = gameCtrl.get();
    return g ? &g->gameObject() : nullptr;
}

SceneObject* Mission::CurCar() const {
    GameController* g = gameCtrl.get();
    return g ? g->curCar.get() : nullptr;
}

// Valid indexes run from 0 to size - 1, and the slot must hold a text: with 3 slots, -1 and 3 both
// warn and change nothing. Without a HUD the call returns silently.
void Mission::SetStatus(int hudIndex, const std::string& text) {
    GuiController* gui = guiCtrl.get();
    if (!gui) return;
    if (hudIndex < 0 || hudIndex >= int(gui->missionStatus.size()) ||
        !gui->missionStatus[hudIndex]) {
        Log::Warning(fmt::format("{} on \"{}\": no mission status text {}", TypeName(),
                                 gameObject().Path(), hudIndex));
        return;
    }
    gui->missionStatus[hudIndex]->SetText(text);
}

// Gives null without a warning for a missing HUD or an index out of range; Slide accepts that
// null, so the two can be chained unchecked.
SceneObject* Mission::MissionGui(int hudIndex) const {
    GuiController* gui = guiCtrl.get();
    if (!gui || hudIndex < 0 || hudIndex >= int(gui->missionGui.size())) return nullptr;
    return gui->missionGui[hudIndex].get();
}

SceneObject* Mission::PanelTimer() const {
    GuiController* gui = guiCtrl.get();
    return gui ? gui->panelTimer.get() : nullptr;
}

void Mission::Slide(SceneObject* panel, bool show) {
    if (!panel) return;
    if (auto* p = panel->GetComponentInChildren<TranslatingPanel>(true)) p->Show(show);
}

void Mission::ArrowOn(SceneObject* target) {
    GameController* g = gameCtrl.get();
    SceneObject* arrow = g ? g->navigator.get() : nullptr;
    if (!arrow) return;
    arrow->SetActive(true);
    if (auto* nav = arrow->GetComponent<Navigator>()) nav->SetTarget(target);
}

void Mission::ArrowOff() {
    GameController* g = gameCtrl.get();
    if (SceneObject* arrow = g ? g->navigator.get() : nullptr) arrow->SetActive(false);
}

// The two steps are independent: either one still runs when the other's controller is missing. An
// award of 500 shows as "+500", but the money is added only by AddAward.
void Mission::PauseAndShowWin() {
    if (GameController* g = gameCtrl.get()) g->PauseTime();
    if (GuiController* gui = guiCtrl.get()) gui->ShowWinGui(std::to_string(moneyAward));
}

void Mission::PauseAndShowLose() {
    if (GameController* g = gameCtrl.get()) g->PauseTime();
    if (GuiController* gui = guiCtrl.get()) SetActive(gui->loseGui, true);
}

void Mission::SetInMission(bool on) {
    if (GameController* g = gameCtrl.get()) g->weAreInMission = on;
}

void Mission::SetGameOver(bool on) {
    if (GameController* g = gameCtrl.get()) g->isGameOver = on;
}

void Mission::AddAward() {
    if (GameController* g = gameCtrl.get()) g->AddMoney(moneyAward);
}

void Mission::StopTimer() {
    if (GameController* g = gameCtrl.get()) g->StopTimer();
}

void Mission::StartTimer(float seconds) {
    GameController* g = gameCtrl.get();
    if (Timer* t = g ? g->timer.get() : nullptr) t->StartTimer(seconds);
}

void Mission::PointOn() {
    SetActive(missionPoint, true);
    SetActive(missionPointView, true);
}

void Mission::Halt(SceneObject* o) {
    if (!o) return;
    if (auto* body = o->GetComponent<Rigidbody>()) {
        body->velocity = Vec3(0);
        body->angularVelocity = Vec3(0);
    }
}

void Mission::SetActive(const ObjectRef& o, bool on) {
    if (SceneObject* p = o.get()) p->SetActive(on);
}

}  // namespace kerb
