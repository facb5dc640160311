#pragma once
// The showroom: browse, buy (which also selects), select with the car's handling type, and
// paint owned cars. Ownership is kept by each car's own number; it sits on the hub "MAIN".
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "frontend/ads_manager.h"
#include "garage/car_counter.h"
#include "garage/car_locker2.h"
#include "garage/color_buttons.h"
#include "garage/set_car_color.h"

namespace kerb {

class GarageGUIController;
class PlayerMoney2;
struct VehicleSettings;

class GarageController2 : public RewardedVideoPayer {
  public:
    std::vector<ObjectRef> cars;
    Ref<ColorButtons> colorButtons;
    int freeCoinsReward = 5000;
    int curCarIndex = 0;
    int selCarIndex = 0;
    Ref<GarageGUIController> guiController;
    Ref<PlayerMoney2> playerMoney;
    Ref<CarCounter> carCounter;
    Ref<CarLocker2> carLocker;
    Ref<kerb::SetCarColor> carColor;
    kerb::VehicleSettings* VehicleSettingsInstance = nullptr;  // a run-long service

    void OnCreate() override;
    void OnStart() override;

    void OnBtnNext();
    void OnBtnPrev();
    void OnBtnBuy();
    void OnBtnBuyOk();
    void OnBtnSelect();
    void ShowAdsReward();
    void FreeCoinsReward() override;
    SceneObject* GetCurCar() const;

  private:
    void UpdateCarStatus();
    void ShowCar();
    void CheckCarLock();
    void SetCarColor();
    void SetCarBahaviour();
    kerb::VehicleSettings& VehicleSettings();

    KERB_DECLARE(GarageController2, KERB_FIELDS(cars, colorButtons, freeCoinsReward),
                 KERB_STATE(curCarIndex, selCarIndex),
                 KERB_STATE(guiController, playerMoney, carCounter, carLocker, carColor),
                 KERB_OPS(OnBtnNext, OnBtnPrev, OnBtnBuy, OnBtnBuyOk, OnBtnSelect, ShowAdsReward,
                          FreeCoinsReward, GetCurCar))

  private:
    // The car the buying dialog was opened for; the player may browse on while it is up.
    int buyingCarIndex_ = -1;
};

}  // namespace kerb
