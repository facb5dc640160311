#pragma once
// The city-mission overlay: money with a short colour flash, countdown, pause panel,
// brief, win panel and the on-screen controls of the chosen control type. It also holds
// the mission panels and status texts that the mission scripts fill themselves.
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace kerb {

class Text;

class GuiController : public Component {
  public:
    ObjectRef selectControl;
    ObjectRef controlGUI1;
    ObjectRef controlGUI2;
    ObjectRef controlGUI3;
    ObjectRef btnPause;
    ObjectRef pauseGui;
    ObjectRef winGui;
    ObjectRef loseGui;
    ObjectRef rewardAmount;
    ObjectRef moneyTxt;
    ObjectRef timerTxt;
    ObjectRef panelTimer;
    ObjectRef briefPic;
    ObjectRef briefTxt;
    std::vector<ObjectRef> missionGui;
    std::vector<Ref<Text>> missionStatus;

    void OnStart() override;
    void OnDisable() override;

    void Pause(bool pause);
    void ShowMoney(const std::string& moneyStr);
    void ShowMoney(const std::string& moneyStr, Color color);
    void ShowTimer(const std::string& timerStr);
    void ShowBrief(Sprite* brief, const std::string& text);
    void ShowWinGui(const std::string& awardStr);
    Routine ChangeColor(Color clr);
    // Answers the "SetControlType" message; public so that messages can reach it.
    void SetControlType(int type);

  private:
    Text* MoneyText();
    Text* TimerText();
    Ref<Text> moneyTxtUi;
    Ref<Text> timerTxtUi;

    KERB_DECLARE(GuiController,
                 KERB_FIELDS(selectControl, controlGUI1, controlGUI2, controlGUI3, btnPause,
                             pauseGui, winGui, loseGui, rewardAmount, moneyTxt, timerTxt,
                             panelTimer, briefPic, briefTxt, missionGui, missionStatus),
                 KERB_OPS(Pause), KERB_OP_AS(ShowMoney, void(const std::string&)),
                 KERB_OPS(ShowTimer, ShowWinGui, ChangeColor, SetControlType))

  private:
    int flashes_ = 0;  // colour flashes running
    Color restColor_;  // the money text's colour outside flashes
};

}  // namespace kerb
