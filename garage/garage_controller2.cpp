/*
 * Runs a showroom where cars are browsed, bought, selected and painted. curCarIndex follows
 * browsing and selCarIndex the choice, which CarCounter stores. After browsing or buying,
 * UpdateCarStatus shows the car, finds its locker and offers the colour row if the car is owned.
 * Buying goes through a dialog: OnBtnBuy opens it, and OnBtnBuyOk checks again, pays, unlocks and
 * selects.
 */
#include "garage/garage_controller2.h"
#include "garage/shown_car.h"

#include <fmt/format.h>

#include "core/player_money2.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "engine/vehicle/vehicle.h"
#include "frontend/ads_manager.h"
#include "garage/garage_gui_controller.h"
#include "world/car_behaviour.h"

namespace kerb {

void GarageController2::OnCreate() {
    // The sibling components are looked up at creation, so they are in place when OnStart reads
    // the saved selection.
    guiController = gameObject().GetComponent<GarageGUIController>();
    playerMoney = gameObject().GetComponent<PlayerMoney2>();
    carCounter = gameObject().GetComponent<CarCounter>();
}

void GarageController2::OnStart() {
    CarCounter* counter = carCounter.get();
    // Without a counter the first position is taken.
    selCarIndex = counter ? counter->GetSelCarIndex() : 0;
    int shown = ShownCarIndex(selCarIndex, cars.size(), *this);
    // A negative result leaves the showroom without a car on display.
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
    // Wraps at the start: with 3 cars, position 0 goes to 2.
    curCarIndex = curCarIndex <= 0 ? int(cars.size()) - 1 : curCarIndex - 1;
    UpdateCarStatus();
}

void GarageController2::OnBtnBuy() {
    CarLocker2* locker = carLocker.get();
    GarageGUIController* gui = guiController.get();
    PlayerMoney2* wallet = playerMoney.get();
    if (!locker || !gui || !wallet) return;
    if (wallet->moneyAmount < locker->carPrice) {
        gui->ShowDialogNoMoney();
    } else {
        buyingCarIndex_ = curCarIndex;
        gui->ShowDialogBuying();
    }
}

void GarageController2::OnBtnBuyOk() {
    // Falls back to the car on show when no dialog recorded one. Clearing the record before the
    // checks keeps a refused purchase from reaching the next confirmation.
    const int index = buyingCarIndex_ >= 0 ? buyingCarIndex_ : curCarIndex;
    buyingCarIndex_ = -1;
    if (index < 0 || index >= int(cars.size())) return;
    SceneObject* car = cars[size_t(index)].get();
    // The locker comes from the recorded car, as carLocker follows browsing and may belong to
    // another one by now.
    auto* locker = car ? car->GetComponent<CarLocker2>() : nullptr;
    PlayerMoney2* wallet = playerMoney.get();
    // GetCarUnlocked asks the store again, so a second confirmation for an owned car ends here
    // uncharged.
    if (!locker || !wallet || locker->GetCarUnlocked()) return;
    // The balance may have changed since the dialog opened.
    if (wallet->moneyAmount < locker->carPrice) {
        if (GarageGUIController* gui = guiController.get()) gui->ShowDialogNoMoney();
        return;
    }
    {
        // The price and the car it bought are saved together.
        StoreWriteGroup purchase(world().store());
        wallet->AddMoney(-locker->carPrice);
        locker->SetCarUnlocked();
    }
    // This has to come before OnBtnSelect, which selects whatever curCarIndex points at. The
    // status update then removes the lock display and can bring up the colour row.
    curCarIndex = index;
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
    // No coins are paid here; they are added by FreeCoinsReward, which overrides the payer base
    // class.
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowAdsReward();
}

void GarageController2::FreeCoinsReward() {
    if (PlayerMoney2* wallet = playerMoney.get()) wallet->AddMoney(freeCoinsReward);
}

SceneObject* GarageController2::GetCurCar() const {
    if (curCarIndex < 0 || curCarIndex >= int(cars.size())) return nullptr;
    return cars[size_t(curCarIndex)].get();
}

// The order matters: CheckCarLock sets carLocker for the current car, and SetCarColor reads it.
// Swapped, the colour row would be judged by the previous car's locker.
void GarageController2::UpdateCarStatus() {
    ShowCar();
    CheckCarLock();
    SetCarColor();
}

void GarageController2::ShowCar() {
    // One pass switches the current car on and the others off.
    for (size_t i = 0; i < cars.size(); ++i)
        if (SceneObject* car = cars[i].get()) car->SetActive(int(i) == curCarIndex);
}

void GarageController2::CheckCarLock() {
    GarageGUIController* gui = guiController.get();
    if (gui) {
        // The display starts as unlocked and is overridden below for a car still to be bought, so
        // a car without a locker counts as owned.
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
    // The row is hidden first, so each early return below leaves it hidden, and it reappears only
    // for an owned car that can be painted.
    if (row) row->gameObject().SetActive(false);
    SceneObject* car = GetCurCar();
    // The kerb:: prefix is needed because this method has the same name as the component class and
    // hides it inside the class.
    carColor = car ? car->GetComponent<kerb::SetCarColor>() : nullptr;
    CarLocker2* locker = carLocker.get();
    if (!carColor || (locker && !locker->GetCarUnlocked()) || !row) return;
    row->gameObject().SetActive(true);
    row->PaintBtns(carColor);
}

void GarageController2::SetCarBahaviour() {
    // Uses the selected car, not the one on show. An empty entry or a car without CarBehaviour
    // leaves the handling type unchanged.
    SceneObject* car = selCarIndex >= 0 && selCarIndex < int(cars.size())
                           ? cars[size_t(selCarIndex)].get()
                           : nullptr;
    auto* behaviour = car ? car->GetComponent<CarBehaviour>() : nullptr;
    if (behaviour) VehicleSettings().handlingType = behaviour->behaviorType;
}

kerb::VehicleSettings& GarageController2::VehicleSettings() {
    // The service is fetched on first use and its address kept for later calls.
    if (!VehicleSettingsInstance)
        VehicleSettingsInstance = &world().Service<kerb::VehicleSettings>();
    return *VehicleSettingsInstance;
}

}  // namespace kerb
