#include "garage/garage_controller2.h"
#include "garage/shown_car.h"

#include <fmt/format.h>

#include "core/player_money2.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "engine/vehicle/vehicle.h"
#include "frontend/ads_manager.h"
#include "garage/garage_gui_controller.h"
#include "world/car_behaviour.h"

namespace kerb {

void GarageController2::OnCreate() {
    guiController = gameObject().GetComponent<GarageGUIController>();
    playerMoney = gameObject().GetComponent<PlayerMoney2>();
    carCounter = gameObject().GetComponent<CarCounter>();
}

void GarageController2::OnStart() {
    CarCounter* counter = carCounter.get();
    selCarIndex = counter ? counter->GetSelCarIndex() : 0;
    int shown = ShownCarIndex(selCarIndex, cars.size(), *this);
    if (shown < 0) return;
    selCarIndex = shown;
    curCarIndex = selCarIndex;
    UpdateCarStatus();
}

void GarageController2::OnBtnNext() {
    if (cars.empty()) return;
    curCarIndex = (curCarIndex + 1) % int(cars.size());
    UpdateCarStatus();
}

void GarageController2::OnBtnPrev() {
    if (cars.empty()) return;
    curCarIndex = curCarIndex <= 0 ? int(cars.size()) - 1 : curCarIndex - 1;
    UpdateCarStatus();
}

void GarageController2::OnBtnBuy() {
    CarLocker2* locker = carLocker.get();
    GarageGUIController* gui = guiController.get();
    PlayerMoney2* wallet = playerMoney.get();
    if (!locker || !gui || !wallet) return;
    if (wallet->moneyAmount < locker->carPrice)
        gui->ShowDialogNoMoney();
    else
        gui->ShowDialogBuying();
}

void GarageController2::OnBtnBuyOk() {
    CarLocker2* locker = carLocker.get();
    if (!locker) return;
    {
        // The price and the car it bought are saved together.
        StoreWriteGroup purchase(world().store());
        if (PlayerMoney2* wallet = playerMoney.get()) wallet->AddMoney(-locker->carPrice);
        locker->SetCarUnlocked();
    }
    OnBtnSelect();
    UpdateCarStatus();
}

void GarageController2::OnBtnSelect() {
    if (cars.empty()) return;
    selCarIndex = curCarIndex;
    if (CarCounter* counter = carCounter.get()) counter->SetSelCarIndex(curCarIndex);
    if (GarageGUIController* gui = guiController.get()) gui->CarSelected(true);
    SetCarBahaviour();
}

void GarageController2::ShowAdsReward() {
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowAdsReward();
}

void GarageController2::FreeCoinsReward() {
    if (PlayerMoney2* wallet = playerMoney.get()) wallet->AddMoney(freeCoinsReward);
}

SceneObject* GarageController2::GetCurCar() const {
    if (curCarIndex < 0 || curCarIndex >= int(cars.size())) return nullptr;
    return cars[size_t(curCarIndex)].get();
}

void GarageController2::UpdateCarStatus() {
    ShowCar();
    CheckCarLock();
    SetCarColor();
}

void GarageController2::ShowCar() {
    for (size_t i = 0; i < cars.size(); ++i)
        if (SceneObject* car = cars[i].get()) car->SetActive(int(i) == curCarIndex);
}

void GarageController2::CheckCarLock() {
    GarageGUIController* gui = guiController.get();
    if (gui) {
        gui->CarLocked(false);
        gui->CarSelected(curCarIndex == selCarIndex);
    }
    SceneObject* car = GetCurCar();
    carLocker = car ? car->GetComponent<CarLocker2>() : nullptr;
    CarLocker2* locker = carLocker.get();
    if (locker && !locker->GetCarUnlocked() && gui) {
        gui->CarLocked(true);
        gui->SetPrice(locker->carPrice);
    }
}

void GarageController2::SetCarColor() {
    ColorButtons* row = colorButtons.get();
    if (row) row->gameObject().SetActive(false);
    SceneObject* car = GetCurCar();
    carColor = car ? car->GetComponent<kerb::SetCarColor>() : nullptr;
    CarLocker2* locker = carLocker.get();
    if (!carColor || (locker && !locker->GetCarUnlocked()) || !row) return;
    row->gameObject().SetActive(true);
    row->PaintBtns(carColor);
}

void GarageController2::SetCarBahaviour() {
    SceneObject* car = selCarIndex >= 0 && selCarIndex < int(cars.size())
                           ? cars[size_t(selCarIndex)].get()
                           : nullptr;
    auto* behaviour = car ? car->GetComponent<CarBehaviour>() : nullptr;
    if (behaviour) VehicleSettings().handlingType = behaviour->behaviorType;
}

kerb::VehicleSettings& GarageController2::VehicleSettings() {
    if (!VehicleSettingsInstance)
        VehicleSettingsInstance = &world().Service<kerb::VehicleSettings>();
    return *VehicleSettingsInstance;
}

KERB_REGISTER_TYPE(GarageController2) {
    using G = GarageController2;
    type.Field("cars", &G::cars)
        .Field("colorButtons", &G::colorButtons)
        .Field("freeCoinsReward", &G::freeCoinsReward)
        .Field("curCarIndex", &G::curCarIndex)
        .Field("selCarIndex", &G::selCarIndex)
        .Field("guiController", &G::guiController)
        .Field("playerMoney", &G::playerMoney)
        .Field("carCounter", &G::carCounter)
        .Field("carLocker", &G::carLocker)
        .Field("carColor", &G::carColor)
        .Op("OnBtnNext", &G::OnBtnNext)
        .Op("OnBtnPrev", &G::OnBtnPrev)
        .Op("OnBtnBuy", &G::OnBtnBuy)
        .Op("OnBtnBuyOk", &G::OnBtnBuyOk)
        .Op("OnBtnSelect", &G::OnBtnSelect)
        .Op("ShowAdsReward", &G::ShowAdsReward)
        .Op("FreeCoinsReward", &G::FreeCoinsReward)
        .Op("GetCurCar", &G::GetCurCar);
}

}  // namespace kerb
