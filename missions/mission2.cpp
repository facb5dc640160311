/*
 * Runs a race against the clock: OnEnable resets the run and refills the checkpoint list,
 * StartRace starts the countdown, and each contact raises the count. The last contact or TimeIsOut
 * starts a closing routine, which sets the game-over flag before its one-second wait and shows its
 * panel after it.
 */
#include "missions/mission2.h"

#include <fmt/format.h>

#include "engine/core/scene_object.h"
#include "engine/platform/text.h"
#include "hud/gui_controller.h"

namespace kerb {

void Mission2::OnEnable() {
    // Copied first, because switching a child on may run hooks that change the child list during
    // the loop.
    std::vector<ObjectRef> kids(gameObject().children().begin(), gameObject().children().end());
    for (auto& k : kids)
        SetActive(k, true);
    curCheckpoint = 0;
    missionLosed = false;

    checkpoints.clear();
    for (auto& k : kids)
        if (k && k->CompareTag("Checkpoint")) checkpoints.push_back(k);
    ShowCount();

    if (SceneObject* car = CurCar()) {
        Halt(car);
        if (SceneObject* sp = startPoint.get()) car->SetRotation(sp->rotation());
    }
    Slide(MissionGui(kHud), true);
    Slide(PanelTimer(), true);
    if (GuiController* gui = guiCtrl.get()) gui->ShowTimer(FormatNumber(timeToWin, "00.00"));
}

void Mission2::ShowCount() {
    SetStatus(kHud, fmt::format("{} /{}", curCheckpoint, checkpoints.size()));
}

void Mission2::StartRace() {
    StartTimer(timeToWin);
}

void Mission2::ObjectTriggered(SceneObject* checkpoint) {
    if (checkpoint) checkpoint->SetActive(false);
    ++curCheckpoint;
    ShowCount();
    // With 5 checkpoints the fifth contact wins, unless time ran out first: contacts still count
    // during the wait before the lose panel.
    if (curCheckpoint == int(checkpoints.size()) && !missionLosed) StartRoutine(MissionComplete());
}

Routine Mission2::MissionComplete() {
    SetGameOver(true);
    StopTimer();
    co_await Wait{1.0f};
    PauseAndShowWin();
    SetInMission(false);
}

void Mission2::TimeIsOut() {
    StartRoutine(MissionLosed());
}

Routine Mission2::MissionLosed() {
    missionLosed = true;
    SetGameOver(true);
    co_await Wait{1.0f};
    PauseAndShowLose();
    SetInMission(false);
    PointOn();
    Slide(MissionGui(kHud), false);
    Slide(PanelTimer(), false);
    // Comes last, as switching the object off can stop its routines, this one included.
    gameObject().SetActive(false);
}

void Mission2::OnBtnContinue(bool withReward) {
    if (withReward)
        AddAward();
    else
        PointOn();
    Slide(MissionGui(kHud), false);
    Slide(PanelTimer(), false);
}

}  // namespace kerb
