#pragma once
// The race scene's overlay. Not the city HUD (hud/gui_controller.h, GuiController): this one
// freezes play at time scale exactly 0 and shows the race pieces.
#include <string>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "race/mission_def.h"

namespace kerb {

class Text;

class GUIController : public Component {
  public:
    ObjectRef pedals;
    ObjectRef menuPause;  // its children are the menu's items; the parent stays as it is
    ObjectRef menuTimeIsOut;
    ObjectRef countdown;
    ObjectRef timerT;
    ObjectRef missionStatus;  // carries the status line's Text
    ObjectRef buttonStartMission;
    ObjectRef buttonFinishT;
    ObjectRef brief;
    ObjectRef labelYouWinT;
    ObjectRef moneyT;
    ObjectRef buttonPause;  // hidden under the time-out panel: a pause asked there would wait
                            // frozen and open by itself once the race is restarted
    Ref<Text> briefText;
    Texture* briefPic = nullptr;
    bool buttonStartMissionShouldOn = false;
    float delayBetweenMissions = 10.0f;
    std::string prefaceStr;
    std::string epilogueStr;
    float timeLeft = 0;  // of the running race's time limit
    bool timing = false;

    void OnUpdate() override;

    void ShowBrief(const MissionDef& mission);
    void HideBrief(bool accept);
    void AudioListenerUnpause();
    void ShowStartMissionButton();
    void ShowStartMissionBtn();
    void SetTimer(float outTime);
    void MissionComplete();
    void ShowWinLabels();
    void HideWinLabels();
    void SetMissionString(const std::string& preface, const std::string& epilogue);
    void SetMissionString(const std::string& message);
    void UpdateMissionStatus(const std::string& value);
    void Paused();
    void Unpaused();
    void StartCountdown();
    void ShowMissionTimeIsOut();
    void HideMissionTimeIsOut();
    bool TimeIsOutShown() const;
    void RaceOver();

    // The status line as shown (empty when the scene gave no text widget).
    std::string StatusText() const;

  private:
    void Freeze();
    void Resume();
    void SetStatusText(std::string text);
    void ShowTimeLeft();

    int shownSeconds_ = -1;

    KERB_DECLARE(GUIController,
                 KERB_FIELDS(pedals, menuPause, menuTimeIsOut, countdown, timerT, missionStatus,
                             buttonStartMission, buttonFinishT, brief, labelYouWinT, moneyT,
                             buttonPause, briefText, briefPic),
                 KERB_STATE(buttonStartMissionShouldOn), KERB_FIELDS(delayBetweenMissions),
                 KERB_STATE(prefaceStr, epilogueStr, timeLeft, timing),
                 KERB_OPS(ShowBrief, HideBrief, AudioListenerUnpause, ShowStartMissionButton,
                          ShowStartMissionBtn, SetTimer, MissionComplete, ShowWinLabels,
                          HideWinLabels),
                 KERB_OP_AS(SetMissionString, void(const std::string&)),
                 KERB_OPS(UpdateMissionStatus, Paused, Unpaused, StartCountdown,
                          ShowMissionTimeIsOut, HideMissionTimeIsOut, RaceOver))
};

}  // namespace kerb
