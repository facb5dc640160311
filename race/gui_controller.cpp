#include "race/gui_controller.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace kerb {

namespace {

// The scene sets every piece; an unset one is simply left out.
void Show(const ObjectRef& o, bool on) {
    if (SceneObject* p = o.get()) p->SetActive(on);
}

}  // namespace

void GUIController::Freeze() {
    world().audio().SetPaused(true);
    world().SetTimeScale(0);
}

void GUIController::Resume() {
    world().audio().SetPaused(false);
    world().SetTimeScale(1);
}

void GUIController::SetStatusText(std::string text) {
    if (SceneObject* o = missionStatus.get())
        if (auto* t = o->GetComponent<Text>()) t->SetText(std::move(text));
}

std::string GUIController::StatusText() const {
    if (SceneObject* o = missionStatus.get())
        if (auto* t = o->GetComponent<Text>()) return t->text();
    return {};
}

void GUIController::ShowBrief(const MissionDef& mission) {
    Freeze();
    Show(moneyT, false);
    Show(pedals, false);
    Show(brief, true);
    if (Text* t = briefText.get()) t->SetText(mission.briefText);
}

void GUIController::HideBrief(bool accept) {
    // Time runs again at once; the sound follows a moment later.
    Invoke("AudioListenerUnpause", 0.1f);
    world().SetTimeScale(1);
    Show(moneyT, true);
    Show(pedals, true);
    Show(brief, false);
    Show(buttonStartMission, !accept);
    Show(missionStatus, accept);
}

void GUIController::AudioListenerUnpause() {
    world().audio().SetPaused(false);
}

void GUIController::ShowStartMissionButton() {
    Invoke("ShowStartMissionBtn", delayBetweenMissions);
}

void GUIController::ShowStartMissionBtn() {
    Show(buttonStartMission, true);
}

// A race with a time limit counts it down on the timer display in game time (a freeze holds
// it) and opens the time-out panel when it runs out; without one the display only shows.
void GUIController::SetTimer(float outTime) {
    Show(timerT, true);
    timing = outTime > 0;
    timeLeft = timing ? outTime : 0;
    shownSeconds_ = -1;
    if (timing) ShowTimeLeft();
}

void GUIController::OnUpdate() {
    if (!timing) return;
    timeLeft -= world().deltaTime();
    if (timeLeft <= 0) {
        timeLeft = 0;
        timing = false;
        ShowTimeLeft();
        ShowMissionTimeIsOut();
        return;
    }
    ShowTimeLeft();
}

// Whole seconds, rounded up: the display reads 0:00 only when the time is out.
void GUIController::ShowTimeLeft() {
    SceneObject* o = timerT.get();
    Text* t = o ? o->GetComponent<Text>() : nullptr;
    if (!t) return;
    const int seconds = int(std::ceil(timeLeft));
    if (seconds == shownSeconds_) return;  // formatted once a second
    shownSeconds_ = seconds;
    t->SetText(fmt::format("TIME {}:{:02}", seconds / 60, seconds % 60));
}

void GUIController::MissionComplete() {
    timing = false;
    // A race won within its start countdown: the win label stands where the digits do.
    Show(countdown, false);
    ShowWinLabels();
    Invoke("HideWinLabels", 5.0f);
}

void GUIController::ShowWinLabels() {
    Show(labelYouWinT, true);
}

void GUIController::HideWinLabels() {
    timing = false;
    Show(labelYouWinT, false);
    Show(timerT, false);
    Show(missionStatus, false);
}

void GUIController::SetMissionString(const std::string& preface, const std::string& epilogue) {
    prefaceStr = preface;
    epilogueStr = epilogue;
    if (preface.empty() && epilogue.empty())
        SetStatusText("");
    else
        SetStatusText(preface + " 0 " + epilogue);
}

void GUIController::SetMissionString(const std::string& message) {
    SetStatusText(message);
}

void GUIController::UpdateMissionStatus(const std::string& value) {
    SetStatusText(prefaceStr + " " + value + " " + epilogueStr);
}

void GUIController::Paused() {
    Freeze();
    if (SceneObject* m = menuPause.get())
        for (SceneObject* item : m->children())
            item->SetActive(true);
    Show(pedals, false);
    if (SceneObject* b = buttonStartMission.get(); b && b->activeSelf()) {
        b->SetActive(false);
        buttonStartMissionShouldOn = true;
    }
}

void GUIController::Unpaused() {
    Resume();
    if (SceneObject* m = menuPause.get())
        for (SceneObject* item : m->children())
            item->SetActive(false);
    Show(pedals, true);
    if (buttonStartMissionShouldOn) {
        Show(buttonStartMission, true);
        buttonStartMissionShouldOn = false;
    }
}

void GUIController::StartCountdown() {
    // Off and on again, so that a restarted race counts from the start.
    Show(countdown, false);
    Show(countdown, true);
}

void GUIController::ShowMissionTimeIsOut() {
    Freeze();
    Show(pedals, false);
    Show(buttonPause, false);
    Show(menuTimeIsOut, true);
}

void GUIController::HideMissionTimeIsOut() {
    Resume();
    Show(pedals, true);
    Show(buttonPause, true);
    Show(menuTimeIsOut, false);
}

bool GUIController::TimeIsOutShown() const {
    const SceneObject* o = menuTimeIsOut.get();
    return o && o->activeSelf();
}

// Answers the finish line's "RaceOver"; races are won through their gold.
void GUIController::RaceOver() {}

}  // namespace kerb
