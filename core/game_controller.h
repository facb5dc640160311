#pragma once
// The city-mission scene's hub: spawns the chosen car, pauses and resumes play, restarts,
// returns to the menu, resets an overturned car, relays money and timer requests and
// forwards the light and horn buttons to the car.
#include <string>
#include <vector>

#include "core/hub_links.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class VehicleCamera;
class GuiController;
class Timer;
class PlayerMoney;

class GameController : public Component {
  public:
    Ref<VehicleCamera> cam;
    std::vector<ObjectRef> cars;  // one per car index ("SelectedCarIndex")
    ObjectRef startPoint;
    ObjectRef navigator;
    Ref<MissionTimeOut> missionsController;  // the scene's MissionsController
    bool isPause = false;
    bool isGameOver = false;
    ObjectRef curCar;
    std::string loadingLevelName = "Loading";
    std::string menuLevelName = "Menu";
    Ref<GuiController> guiCtrl;
    Ref<Timer> timer;
    Ref<PlayerMoney> money;
    bool weAreInMission = false;

    bool IsGameOver() const { return isGameOver; }
    void SetIsGameOver(bool value) { isGameOver = value; }

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    void OnBtnPause();
    void OnBtnContinue();
    void SetPause();
    void OnBtnRestart();
    void OnBtnMenu();
    void OnBtnReset();
    void PauseTime();
    void UnpauseTime();
    void AddMoney(int moneyAmount);
    void StartTimer(float time);
    void StopTimer();
    void TimeIsOut();
    bool CanShowAds() const;
    void LoadCar();
    void SwitchCar(int direction);

    void OnBtnOnLeftLight();
    void OnBtnOnRightLight();
    void OnBtnEmergencyLight();
    void OnBtnOffLeftRightLight();
    void OnBtnFrontLight();
    void OnBtnHorn();

    KERB_DECLARE(GameController, KERB_FIELDS(cam, cars, startPoint, navigator, missionsController),
                 KERB_STATE(isPause, isGameOver, curCar),
                 KERB_FIELDS(loadingLevelName, menuLevelName),
                 KERB_STATE(guiCtrl, timer, money, weAreInMission),
                 KERB_STATE_PROPERTY(IsGameOver, IsGameOver, SetIsGameOver),
                 KERB_OPS(OnBtnPause, OnBtnContinue, SetPause, OnBtnRestart, OnBtnMenu, OnBtnReset,
                          SwitchCar, PauseTime, UnpauseTime, AddMoney, StartTimer, StopTimer,
                          TimeIsOut, CanShowAds, LoadCar, OnBtnOnLeftLight, OnBtnOnRightLight,
                          OnBtnEmergencyLight, OnBtnOffLeftRightLight, OnBtnFrontLight, OnBtnHorn))
};

}  // namespace kerb
