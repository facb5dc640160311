/*
 * Takes a mission from its point through the brief into play and back to the city.
 * MissionPointTriggered stores the choice in curLevel, and the later steps use it to find the
 * mission's entry, HUD panel and script. OK switches panel and mission object on and hides the
 * points; continue brings the points back at once but switches the mission off after a delay. The
 * start counter and last started level let that delayed step recognise a rerun.
 */
#include "missions/missions_controller.h"

#include <fmt/format.h>

#include "core/game_controller.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "frontend/ads_manager.h"
#include "hud/gui_controller.h"
#include "missions/mission.h"

namespace kerb {

namespace {
void SetActive(const ObjectRef& o, bool on) {
    if (SceneObject* p = o.get()) p->SetActive(on);
}
}  // namespace

void MissionsController::OnCreate() {
    FindCityHub(world(), gameCtrl, guiCtrl);
}

MissionDef2* MissionsController::Current() {
    if (curLevel >= 0 && curLevel < int(mission.size())) return &mission[curLevel];
    return nullptr;
}

SceneObject* MissionsController::CurrentGui() const {
    GuiController* gui = guiCtrl.get();
    if (!gui || curLevel < 0 || curLevel >= int(gui->missionGui.size())) return nullptr;
    return gui->missionGui[curLevel].get();
}

void MissionsController::SetFlags(bool inMission, float timeScale, bool gameOver) {
    if (GameController* g = gameCtrl.get()) g->weAreInMission = inMission;
    world().SetTimeScale(timeScale);
    if (GameController* g = gameCtrl.get()) g->isGameOver = gameOver;
}

void MissionsController::SetPointsActive(bool on) {
    for (auto& m : mission)
        SetActive(m.missionPoint, on);
}

void MissionsController::MissionPointTriggered(int missionNum) {
    if (missionNum < 0 || missionNum >= int(mission.size())) {
        Log::Warning(
            fmt::format("MissionsController on \"{}\": mission {} is not in its list of {}",
                        gameObject().Path(), missionNum, mission.size()));
        return;
    }
    curLevel = missionNum;
    SetActive(mission[missionNum].missionPointView, false);
    ShowBrief();
}

void MissionsController::ShowBrief() {
    // Time is scaled to a billionth rather than zero: ten seconds of reading move game time by
    // about 1e-8 seconds. OK and Cancel both set the scale back to 1.
    SetFlags(false, 1e-9f, true);
    MissionDef2* m = Current();
    if (GuiController* gui = guiCtrl.get(); gui && m)
        gui->ShowBrief(m->missionBrief, m->missionDef);
}

void MissionsController::MissionPointUntriggered() {
    GameController* g = gameCtrl.get();
    // While a mission runs, leaving its point must not bring the point's view back.
    if (g && g->weAreInMission) return;
    if (MissionDef2* m = Current()) SetActive(m->missionPointView, true);
}

void MissionsController::OnBtnBriefOk() {
    SetFlags(true, 1, false);
    ++starts_;
    startedLevel_ = curLevel;
    SetActive(ObjectRef(CurrentGui()), true);
    if (MissionDef2* m = Current()) {
        SetActive(m->missionObject, true);
        SceneObject* obj = m->missionObject.get();
        if (Mission* script = obj ? obj->GetComponent<Mission>() : nullptr) {
            script->SetMoneyAward(m->moneyAward);
            // Undoes the closing done by the last continue; without it TimeIsOut would skip this
            // script on a second run.
            script->SetClosed(false);
        } else
            Log::Warning(
                fmt::format("MissionsController on \"{}\": mission {} has no mission script",
                            gameObject().Path(), curLevel));
    }
    SetPointsActive(false);
}

void MissionsController::OnBtnBriefCancel() {
    SetFlags(false, 1, false);
}

void MissionsController::OnBtnContinueMissionComplete(bool withReward) {
    if (GameController* g = gameCtrl.get()) g->weAreInMission = false;
    world().SetTimeScale(1);
    StartRoutine(DisableMissionObjects());
    if (MissionDef2* m = Current())
        if (SceneObject* obj = m->missionObject.get()) {
            obj->SendMessage("OnBtnContinue", withReward);
            // The object stays active until CloseMission switches it off, so this flag is what
            // makes TimeIsOut ignore a countdown that ends during the delay.
            if (auto* script = obj->GetComponent<Mission>()) script->SetClosed(true);
        }
    SetPointsActive(true);
    if (GameController* g = gameCtrl.get()) g->isGameOver = false;
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowAds();
}

Routine MissionsController::DisableMissionObjects() {
    // Reads both values at the call, not after the wait, so the routine keeps the continued
    // mission even if another point changes curLevel meanwhile.
    return CloseMission(curLevel, starts_);
}

// Say mission 2 is continued when starts_ is 5. If mission 2 is started again within the delay,
// starts_ is 6 and startedLevel_ is 2, so the run is left alone; if mission 3 is started instead,
// mission 2 is still switched off.
Routine MissionsController::CloseMission(int level, int startsBefore) {
    co_await Wait{1.2f};
    // The mission that was continued, not the point reached last: the player may have
    // taken a mission (even this one again) within the delay, and that run stays on.
    if (starts_ != startsBefore && startedLevel_ == level) co_return;
    GuiController* gui = guiCtrl.get();
    if (gui && level >= 0 && level < int(gui->missionGui.size()))
        SetActive(gui->missionGui[size_t(level)], false);
    if (level >= 0 && level < int(mission.size()))
        SetActive(mission[size_t(level)].missionObject, false);
}

void MissionsController::TimeIsOut() {
    MissionDef2* m = Current();
    SceneObject* obj = m ? m->missionObject.get() : nullptr;
    if (Mission* script = obj ? obj->GetComponent<Mission>() : nullptr; script && !script->closed())
        script->TimeIsOut();
}

}  // namespace kerb
