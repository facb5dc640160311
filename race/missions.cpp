/*
 * Walks a list of races by one index, curMission, which is saved in the settings store and moves
 * on only when a race is won. A race goes from ShowMission through StartMission to
 * MissionComplete, or back to its start button through AbortMission or CancelRace. The race's
 * content reports its gold through SetGoldCount and GoldFinded, and the HUD shows the results.
 * raceRunning_ tells a race in play from the time between races.
 */
#include "race/missions.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "core/player_money.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "race/gui_controller.h"

namespace kerb {

namespace {

constexpr const char* kKey = "current_mission";

void Show(const ObjectRef& o, bool on) {
    if (SceneObject* p = o.get()) p->SetActive(on);
}

}  // namespace

// An index equal to the list's size means the series is finished: with 3 races, 0 to 2 give a race
// and 3 gives nullptr.
MissionDef* Missions::Current() {
    if (curMission < 0 || curMission >= int(mission.size())) return nullptr;
    return &mission[size_t(curMission)];
}

bool Missions::CurrentOrLog(const char* op) {
    if (Current()) return true;
    Log::Warning(fmt::format("Missions.{} on \"{}\": no race {} (the series has {})", op,
                             gameObject().Path(), curMission, mission.size()));
    return false;
}

void Missions::OnStart() {
    SettingsStore& store = world().store();
    if (store.HasKey(kKey))
        curMission = store.GetInt(kKey, curMission);
    else
        store.SetInt(kKey, curMission);

    // A damaged value must not index past the series; the store is corrected on the next win.
    const int races = int(mission.size());
    // The size itself is allowed, as it marks a finished series. With 3 races a stored 7 becomes 3
    // and a stored -2 becomes 0.
    if (curMission < 0 || curMission > races) {
        int fixed = std::clamp(curMission, 0, races);
        Log::Warning(fmt::format("Missions: \"{}\" holds {}, outside 0..{}; using {}", kKey,
                                 curMission, races, fixed));
        curMission = fixed;
    }

    if (curMission < races && guiController) guiController->ShowStartMissionButton();
}

void Missions::ShowMission() {
    if (!CurrentOrLog("ShowMission")) return;
    if (guiController) guiController->ShowBrief(*Current());
}

void Missions::StartMission() {
    if (!CurrentOrLog("StartMission")) return;
    const MissionDef& m = *Current();
    if (guiController) {
        guiController->HideBrief(true);
        if (m.outTime > 0) guiController->SetTimer(m.outTime);
    }
    // Switching the content on starts its gold counter, which reports back here.
    Show(m.missionPrefab, true);
    raceRunning_ = true;
    if (guiController) guiController->StartCountdown();
}

// The index stays put and HideBrief(false) brings the start button back, so the same race is
// offered again.
void Missions::AbortMission() {
    if (guiController) guiController->HideBrief(false);
}

void Missions::MissionComplete() {
    if (!CurrentOrLog("MissionComplete")) return;
    const MissionDef& m = *Current();
    // The award and the content belong to the race just won, so both are handled before the index
    // moves on.
    if (money) money->AddMoney(m.award, true);
    Show(m.missionPrefab, false);
    raceRunning_ = false;
    if (guiController) guiController->MissionComplete();
    const int races = int(mission.size());
    if (curMission < races) {
        ++curMission;
        world().store().SetInt(kKey, curMission);
    }
    // Winning the last of 3 races stores 3 and offers nothing more. Otherwise the button waits
    // delayBetweenMissions; at the default 10 s the win label, up for 5 s, is gone by then.
    if (curMission < races && guiController) guiController->ShowStartMissionButton();
    goldFinded = 0;
}

void Missions::SetGoldCount(int count) {
    goldCount = count;
    if (!guiController) return;
    const MissionDef* m = Current();
    // A preface "Gold" and a count of 5 start the line as "Gold 0  / 5"; GoldFinded then replaces
    // only the number.
    if (m && m->showStatus)
        guiController->SetMissionString(m->preface, " / " + std::to_string(count));
    else
        guiController->SetMissionString("", "");
}

// Only counts and displays; reaching goldCount does not end the race here.
void Missions::GoldFinded() {
    ++goldFinded;
    const MissionDef* m = Current();
    if (m && m->showStatus && guiController)
        guiController->UpdateMissionStatus(std::to_string(goldFinded));
}

// The pause menu offers restart and cancel at any time; between races they do nothing,
// or a restart would start the next race without its brief.
void Missions::RestartRace() {
    if (!raceRunning_ || !CurrentOrLog("RestartRace")) return;
    if (guiController) guiController->HideMissionTimeIsOut();
    // StartMission switches the content on again, so it has to go off first for its gold counter
    // to start anew.
    Show(Current()->missionPrefab, false);
    // Without this, a restart after 3 pieces would show the first new one as 4.
    goldFinded = 0;
    StartMission();
}

void Missions::CancelRace() {
    if (!raceRunning_ || !CurrentOrLog("CancelRace")) return;
    if (guiController) guiController->HideMissionTimeIsOut();
    Show(Current()->missionPrefab, false);
    raceRunning_ = false;
    goldFinded = 0;
    if (guiController) {
        // Also stops the time limit and hides the timer and the status line.
        guiController->HideWinLabels();
        guiController->ShowStartMissionButton();
    }
}

void Missions::RaceStarted() {
    if (guiController) guiController->StartCountdown();
}

}  // namespace kerb
