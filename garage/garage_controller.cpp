/*
 * Runs a garage where the player browses a list of cars, buys and selects them. curCarIndex is the
 * car on show and selCarIndex the chosen one; browsing moves only the first. Each change of view
 * goes through ShowCar, which switches the car objects, refreshes the lock and selection display
 * and hands the car to tuning. A purchase takes two steps: OnBtnBuy checks the balance and opens a
 * dialog, and PlayerBuyCar checks again before it charges.
 */
#include "garage/garage_controller.h"
#include "garage/shown_car.h"

#include <fmt/format.h>

#include "core/player_money2.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "frontend/ads_manager.h"
#include "garage/car_locker.h"
#include "garage/garage_gui_controller.h"
#include "garage/tuning_controller.h"

namespace kerb {

namespace {
// The number is the place in the cars list, so reordering that list moves ownership to other cars.
std::string OpenKey(int position) {
    return "Car" + std::to_string(position) + "Open";
}
}  // namespace

void GarageController::OnStart() {
    guiController = gameObject().GetComponent<GarageGUIController>();
    money = gameObject().GetComponent<PlayerMoney2>();
    SceneObject* tuningObj = world().Find("TuningController");
    if (!tuningObj) Log::Warning("GameObject TuningController not found. This is NO GOOD !");
    tuningCtrl = tuningObj ? tuningObj->GetComponent<TuningController>() : nullptr;

    SettingsStore& store = world().store();
    if (store.HasKey("SelectedCarIndex")) selCarIndex = store.GetInt("SelectedCarIndex", 0);
    int shown = ShownCarIndex(selCarIndex, cars.size(), *this);
    // A negative result means there is no car to show, and ShowCar must not be reached because it
    // indexes the list unchecked.
    if (shown < 0) return;
    selCarIndex = shown;
    curCarIndex = selCarIndex;
    ShowCar(curCarIndex);
}

void GarageController::OnBtnNext() {
    if (cars.empty()) return;
    // Wraps at the end: with 3 cars, position 2 goes to 0.
    curCarIndex = (curCarIndex + 1) % int(cars.size());
    ShowCar(curCarIndex);
}

void GarageController::OnBtnPrev() {
    if (cars.empty()) return;
    curCarIndex = curCarIndex <= 0 ? int(cars.size()) - 1 : curCarIndex - 1;
    ShowCar(curCarIndex);
}

void GarageController::OnBtnBuy() {
    SceneObject* car = cars.empty() ? nullptr : cars[size_t(curCarIndex)].get();
    auto* locker = car ? car->GetComponent<CarLocker>() : nullptr;
    GarageGUIController* gui = guiController.get();
    PlayerMoney2* wallet = money.get();
    if (!locker || !gui || !wallet) return;
    // A balance equal to the price is enough.
    if (wallet->moneyAmount >= locker->carPrice) {
        buyingCarIndex_ = curCarIndex;
        gui->ShowDialogBuying();
    } else {
        gui->ShowDialogNoMoney();
    }
}

void GarageController::PlayerBuyCar() {
    // The car recorded when the dialog opened comes first; the car on show is used only if none
    // was recorded. The record is cleared before the checks, so an abandoned purchase can't carry
    // over to a later one.
    const int index = buyingCarIndex_ >= 0 ? buyingCarIndex_ : curCarIndex;
    buyingCarIndex_ = -1;
    if (index < 0 || index >= int(cars.size())) return;
    SceneObject* car = cars[size_t(index)].get();
    auto* locker = car ? car->GetComponent<CarLocker>() : nullptr;
    PlayerMoney2* wallet = money.get();
    if (!locker || !wallet) return;
    SettingsStore& store = world().store();
    // Tests both the scene flag and the store, so confirming twice doesn't charge twice.
    if (!locker->carLocked || store.GetInt(OpenKey(index), 0) == 1) return;  // owned already
    // The balance may have changed since the dialog opened.
    if (wallet->moneyAmount < locker->carPrice) {
        if (GarageGUIController* gui = guiController.get()) gui->ShowDialogNoMoney();
        return;
    }
    {
        // The price and the car it bought are saved together.
        StoreWriteGroup purchase(store);
        wallet->AddMoney(-locker->carPrice);
        store.SetInt(OpenKey(index), 1);
    }
    locker->carLocked = false;
    // Brings the view back to the bought car if the player browsed on. Buying leaves selCarIndex
    // as it was.
    curCarIndex = index;
    ShowCar(curCarIndex);
}

void GarageController::OnBtnSelect() {
    if (cars.empty()) return;
    selCarIndex = curCarIndex;
    world().store().SetInt("SelectedCarIndex", curCarIndex);
    // Showing the same car again refreshes its selected state, since selCarIndex now equals
    // curCarIndex.
    ShowCar(curCarIndex);
}

void GarageController::OnBtnFreeCoins() {
    if (GarageGUIController* gui = guiController.get()) gui->ShowDialogFreeCoins();
}

void GarageController::OnBtnShowRewardedVideo() {
    AdsManager* ads = AdsManager::Instance();
    if (!ads) Log::Warning("GarageController: no advertising front in this scene; no video");
    // The dialog is the fallback both for a missing manager and for a video that wasn't shown.
    if (ads && ads->ShowAdsReward()) return;
    if (GarageGUIController* gui = guiController.get()) gui->ShowDialogNoVideo();
}

void GarageController::FreeCoinsReward() {
    if (PlayerMoney2* wallet = money.get()) wallet->AddMoney(freeCoinsReward);
}

void GarageController::OnBtnExit() {
    // Tuning is saved before the scene that holds its controller is asked to change.
    if (TuningController* tuning = tuningCtrl.get()) tuning->SaveConfig();
    world().LoadScene(menuSceneName);
}

// The index must be within the list, and callers set curCarIndex to the same value first, because
// CheckCarLock reads that field and not the argument. An empty list entry hides every car and
// passes null to tuning.
void GarageController::ShowCar(int index) {
    for (const ObjectRef& car : cars)
        if (SceneObject* o = car.get()) o->SetActive(false);
    SceneObject* shown = cars[size_t(index)].get();
    if (shown) shown->SetActive(true);
    CheckCarLock();
    if (TuningController* tuning = tuningCtrl.get()) tuning->SetCurrentCar(shown);
}

// Brings the locker's flag in line with the store, then updates the display. Once the flag is
// cleared, later visits to that car skip the store.
void GarageController::CheckCarLock() {
    SceneObject* car = cars[size_t(curCarIndex)].get();
    auto* locker = car ? car->GetComponent<CarLocker>() : nullptr;
    GarageGUIController* gui = guiController.get();
    if (!locker) {
        Log::Warning(
            fmt::format("Car {} of the garage has no CarLocker; counted as owned", curCarIndex));
    } else if (locker->carLocked) {
        // Only exactly 1 marks a bought car here.
        SettingsStore& store = world().store();
        const std::string key = OpenKey(curCarIndex);
        if (store.HasKey(key) && store.GetInt(key, 0) == 1) locker->carLocked = false;
    }
    if (!gui) return;
    if (locker && locker->carLocked) {
        gui->CarLocked(true);
        gui->SetPrice(locker->carPrice);
    } else {
        gui->CarLocked(false);
        // Selection is refreshed only for an owned car; a locked one gets its price instead.
        CheckCarSelect();
    }
}

void GarageController::CheckCarSelect() {
    if (GarageGUIController* gui = guiController.get())
        gui->CarSelected(curCarIndex == selCarIndex);
}

}  // namespace kerb
