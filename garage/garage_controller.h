#pragma once
// The garage: one car of the list on show, bought with the plain money, selected for
// driving and handed to the tuning controller. Ownership is kept per list position.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class GarageGUIController;
class PlayerMoney2;
class TuningController;

class GarageController : public Component {
  public:
    int freeCoinsReward = 1000;
    std::vector<ObjectRef> cars;
    std::string menuSceneName = "menu";
    int curCarIndex = 0;
    int selCarIndex = 0;
    Ref<GarageGUIController> guiController;
    Ref<PlayerMoney2> money;
    Ref<TuningController> tuningCtrl;

    void OnStart() override;

    void OnBtnNext();
    void OnBtnPrev();
    void OnBtnBuy();
    void PlayerBuyCar();
    void OnBtnSelect();
    void OnBtnFreeCoins();
    void OnBtnShowRewardedVideo();
    void FreeCoinsReward();
    void OnBtnExit();

  private:
    void ShowCar(int index);
    void CheckCarLock();
    void CheckCarSelect();

    KERB_DECLARE(GarageController, KERB_FIELDS(freeCoinsReward, cars, menuSceneName),
                 KERB_STATE(curCarIndex, selCarIndex), KERB_STATE(guiController, money, tuningCtrl),
                 KERB_OPS(OnBtnNext, OnBtnPrev, OnBtnBuy, PlayerBuyCar, OnBtnSelect, OnBtnFreeCoins,
                          OnBtnShowRewardedVideo, FreeCoinsReward, OnBtnExit))

  private:
    // The car the buying dialog was opened for; the player may browse on while it is up.
    int buyingCarIndex_ = -1;
};

}  // namespace kerb
