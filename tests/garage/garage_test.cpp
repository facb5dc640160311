/*
 * Plays two car-selection scenes, a garage and a showroom, through their button handlers and
 * checks what a player would see and what the store keeps. Each scene is registered as a builder
 * that makes its cars, panel and money component in code, and a test loads it by name. The store
 * outlives scene loads, so a test writes its starting values before opening a scene and reads the
 * results back from the same keys. Opening again rebuilds the scene from those keys, which is how
 * persistence is checked. The fixture's pointers belong to the scene last opened and have to be
 * fetched again after each load.
 */
#include <gtest/gtest.h>

#include "core/player_money2.h"
#include "engine/ads/ads_sdk.h"
#include "engine/ads/fake_ads.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "frontend/ads_manager.h"
#include "garage/car_counter.h"
#include "garage/car_locker2.h"
#include "garage/color_buttons.h"
#include "garage/garage_controller.h"
#include "garage/garage_controller2.h"
#include "garage/garage_gui_controller.h"
#include "garage/set_car_color.h"
#include "garage/tuning_controller.h"
#include "tests/garage/tuning_rig.h"
#include "tests/support/test_world.h"
#include "world/car_behaviour.h"

namespace kerb {
namespace {

using test::CarSetup;
using test::InstalledParts;

// The panel's objects, all children of the hub so that a scene load takes them along.
GarageGUIController* BuildPanel(World& w, SceneObject* hub) {
    auto* gui = hub->AddComponent<GarageGUIController>();
    auto make = [&](const char* name) {
        SceneObject* o = w.CreateObject(name, hub);
        // Every panel object starts hidden, so one that a test finds active was switched on by the
        // controllers.
        o->SetActive(false);
        return ObjectRef(o);
    };
    gui->selectBtn = make("Select");
    gui->selectLbl = make("Selected");
    gui->priceLbl = make("Price");
    // PriceText reads this component without a null check, so the price label must have it.
    gui->priceLbl->AddComponent<Text>();
    gui->buyBtn = make("Buy");
    gui->lockIcon = make("Lock");
    gui->dialogBuying = make("DialogBuying");
    gui->dialogNoMoney = make("DialogNoMoney");
    gui->dialogNoVideo = make("DialogNoVideo");
    gui->dialogFreeCoins = make("DialogFreeCoins");
    return gui;
}

// Three cars: 0 owned from the start, 1 for 500, 2 for 800; tuning numbers = positions.
bool BuildGarage(World& w, std::string*) {
    SceneObject* hub = w.CreateObject("Garage");
    BuildPanel(w, hub);
    hub->AddComponent<PlayerMoney2>();
    auto* garage = hub->AddComponent<GarageController>();

    SceneObject* tuningObj = w.CreateObject("TuningController");
    auto* tuning = tuningObj->AddComponent<TuningController>();
    tuning->isGarage = true;
    tuning->categoriesPanel = w.CreateObject("Categories");
    tuning->partsPanel = w.CreateObject("Parts");
    tuning->colorPanel = w.CreateObject("ColorPanel");
    for (int j = 0; j < 3; ++j)
        w.CreateObject("Cell" + std::to_string(j), tuning->partsPanel.get())->AddComponent<Image>();

    const int prices[] = {0, 500, 800};
    for (int i = 0; i < 3; ++i) {
        CarSetup setup;
        setup.locked = i > 0;
        setup.price = prices[i];
        setup.index = i;
        // Position in the list and tuning index are the same number here, so Car1Open,
        // InstalledParts1 and CarColor1 all belong to the second car.
        garage->cars.push_back(test::BuildCar(w, "Car" + std::to_string(i), setup));
    }
    return true;
}

class GarageTest : public test::TestWorld {
  protected:
    GarageTest() {
        world.scenes().Register("Garage", BuildGarage);
        // The exit button is expected to lead to a scene of this name, so a minimal one is
        // registered for it.
        world.scenes().Register("menu", [](World& w, std::string*) {
            w.CreateObject("Menu");
            return true;
        });
    }
    // Returns void because ASSERT_TRUE returns from the function it stands in. The pointers are
    // looked up on every call, since the load builds new objects.
    void Open() {
        ASSERT_TRUE(world.LoadSceneNow("Garage"));
        Frames(1);
        garage = world.FindObjectOfType<GarageController>();
        gui = world.FindObjectOfType<GarageGUIController>();
        tuning = world.FindObjectOfType<TuningController>();
    }
    // Walks the whole list instead of stopping at the first active car, so that a second one is
    // reported. Gives null when no listed car is active; cars outside the list are not looked at.
    SceneObject* Shown() const {
        SceneObject* shown = nullptr;
        for (const ObjectRef& car : garage->cars)
            if (car->activeSelf()) {
                EXPECT_EQ(shown, nullptr) << "two cars on show";
                shown = car.get();
            }
        return shown;
    }
    // Select, selected label, price, buy, padlock.
    std::string PanelState() const {
        // One digit per object in the order above: 10000 is an owned car that can be selected,
        // 01000 the selected car, 00111 a locked car with price, buy button and padlock.
        std::string s;
        for (const ObjectRef* o :
             {&gui->selectBtn, &gui->selectLbl, &gui->priceLbl, &gui->buyBtn, &gui->lockIcon})
            s += (*o)->activeSelf() ? '1' : '0';
        return s;
    }
    std::string PriceText() const { return gui->priceLbl->GetComponent<Text>()->text(); }
    bool TuningPanelsOn() const { return tuning->partsPanel->activeSelf(); }

    GarageController* garage = nullptr;
    GarageGUIController* gui = nullptr;
    TuningController* tuning = nullptr;
};

// One visit from start to finish, then a second one that has only the store to go by. The steps
// build on each other: the purchase uses up all the money, and the tuning is done on the car just
// bought.
TEST_F(GarageTest, BrowseBuySelectTuneLeaveAndComeBack) {
    store().SetInt("Money", 500);
    Open();
    // Nothing selected yet: car 0 opens, owned, and shows as the selected one.
    EXPECT_EQ(Shown()->name(), "Car0");
    EXPECT_EQ(PanelState(), "01000");
    EXPECT_TRUE(TuningPanelsOn());

    // Browsing wraps at both ends: back from position 0 gives 2, and forward from 2 gives 0.
    garage->OnBtnPrev();
    EXPECT_EQ(Shown()->name(), "Car2");
    EXPECT_EQ(PanelState(), "00111");
    EXPECT_EQ(PriceText(), "price : 800");
    EXPECT_FALSE(TuningPanelsOn());
    garage->OnBtnNext();
    EXPECT_EQ(Shown()->name(), "Car0");
    garage->OnBtnNext();
    SceneObject* car1 = Shown();
    EXPECT_EQ(car1->name(), "Car1");
    EXPECT_EQ(PriceText(), "price : 500");

    // Money equal to the price is enough; buying does not select.
    garage->OnBtnBuy();
    EXPECT_TRUE(gui->dialogBuying->activeSelf());
    EXPECT_FALSE(gui->dialogNoMoney->activeSelf());
    // The buy button only opened the dialog; this call is the confirmation that takes the money,
    // 500 - 500 = 0. The default of -1 in the next check keeps a missing key from passing as that
    // 0.
    garage->PlayerBuyCar();
    EXPECT_EQ(store().GetInt("Money", -1), 0);
    EXPECT_EQ(store().GetInt("Car1Open", 0), 1);
    EXPECT_EQ(PanelState(), "10000");
    EXPECT_FALSE(store().HasKey("SelectedCarIndex"));
    EXPECT_TRUE(TuningPanelsOn());

    garage->OnBtnSelect();
    EXPECT_EQ(store().GetInt("SelectedCarIndex", -1), 1);
    EXPECT_EQ(PanelState(), "01000");

    // Fits part 1 in category 1 and picks colour 2. Nothing is checked in the store until the car
    // is left, because browsing away is what should save it.
    tuning->OnBtnCategory(1);
    tuning->OnBtnPart(1);
    tuning->OnBtnColor(2);
    garage->OnBtnNext();
    // The digit at position c is the part fitted in category c, so part 1 in category 1 gives
    // 01000000.
    EXPECT_EQ(store().GetString("InstalledParts1"), "01000000");
    garage->OnBtnPrev();
    EXPECT_EQ(InstalledParts(car1), (std::vector<int>{0, 1, 0}));

    // A second change, this time followed by leaving the scene, shows that the exit saves as well:
    // category 2 joins category 1 and the string becomes 01100000.
    tuning->OnBtnCategory(2);
    tuning->OnBtnPart(1);
    garage->OnBtnExit();
    Frames(1);
    EXPECT_EQ(world.activeSceneName(), "menu");
    EXPECT_EQ(store().GetString("InstalledParts1"), "01100000");
    EXPECT_EQ(store().GetInt("CarColor1", -1), 2);

    Open();
    SceneObject* again = Shown();
    EXPECT_EQ(again->name(), "Car1");
    EXPECT_EQ(PanelState(), "01000");
    // The car object is new, so its parts can only come from the stored string: 0, 1, 1 for the
    // three categories.
    EXPECT_EQ(InstalledParts(again), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(test::Paint(again), Color::White());
}

TEST_F(GarageTest, ShortOfMoneyOrVideoOnlyOpensTheirDialogs) {
    // One coin short of the 800 that the last car costs.
    store().SetInt("Money", 799);
    // With no video ever ready, asking for one must end in the dialog for that case.
    world.Service<ads::AdsSdk>().fake()->SetMode(ads::FakeAdsMode::NeverReady);
    Create("Ads")->AddComponent<AdsManager>();
    Open();
    garage->OnBtnPrev();
    garage->OnBtnBuy();
    EXPECT_TRUE(gui->dialogNoMoney->activeSelf());
    EXPECT_FALSE(gui->dialogBuying->activeSelf());
    EXPECT_EQ(store().GetInt("Money", -1), 799);

    garage->OnBtnFreeCoins();
    EXPECT_TRUE(gui->dialogFreeCoins->activeSelf());
    Frames(2);
    garage->OnBtnShowRewardedVideo();
    EXPECT_TRUE(gui->dialogNoVideo->activeSelf());
    // Calls the reward directly, since no video can finish in this mode: 799 + 1000 = 1799.
    garage->FreeCoinsReward();
    EXPECT_EQ(store().GetInt("Money", -1), 1799);
}

TEST_F(GarageTest, OneCarListShowsTheSameCarAgainWithAFreshLockTestAndTuningReload) {
    Open();
    SceneObject* car0 = garage->cars[0].get();
    SceneObject* car2 = garage->cars[2].get();
    // With one entry, next and previous both wrap to the same position. The car must still go
    // through the full change: save, lock test and tuning reload.
    garage->cars = {ObjectRef(car0)};
    tuning->OnBtnCategory(2);
    tuning->OnBtnPart(1);
    garage->OnBtnNext();
    EXPECT_EQ(Shown(), car0);
    EXPECT_EQ(store().GetString("InstalledParts0"), "00100000");
    EXPECT_EQ(InstalledParts(car0), (std::vector<int>{0, 0, 1}));
    EXPECT_TRUE(tuning->initComplete);

    // A locked car alone in the list, keyed by its position 0.
    garage->cars = {ObjectRef(car2)};
    garage->OnBtnPrev();
    EXPECT_EQ(Shown(), car2);
    EXPECT_EQ(PanelState(), "00111");
    // Ownership changes behind the controller's back. The next press has to read the key again,
    // although the car on show stays the same; position 0 is also the default selection, hence
    // 01000 and not 10000.
    store().SetInt("Car0Open", 1);
    garage->OnBtnPrev();
    EXPECT_EQ(PanelState(), "01000");
    EXPECT_TRUE(TuningPanelsOn());
}

// --- showroom ------------------------------------------------------------------------------

SceneObject* ShowroomCar(World& w, const std::string& name, int lockedIndex, int price, int colorId,
                         int behaviour) {
    // A negative lockedIndex, colorId or behaviour leaves out the matching component, which gives
    // the tests cars without a locker, paint or handling type.
    SceneObject* car = w.CreateObject(name);
    car->SetActive(false);
    if (lockedIndex >= 0) {
        auto* locker = car->AddComponent<CarLocker2>();
        locker->carLocked = true;
        locker->carIndex = lockedIndex;
        locker->carPrice = price;
    }
    if (colorId >= 0) {
        auto* paint = car->AddComponent<SetCarColor>();
        paint->carId = colorId;
        // The last colour is half transparent, so that a test can tell whether the buttons keep
        // the alpha value.
        paint->carColors = {Color::Red(), Color::Green(), Color::Black(), Color{0, 0, 1, 0.5f}};
        SceneObject* body = w.CreateObject("Body", car);
        body->AddComponent<Renderer>()->materials = {w.assets().Add<Material>("paint")};
        paint->rends = {body->GetComponent<Renderer>()};
    }
    if (behaviour >= 0) car->AddComponent<CarBehaviour>()->behaviorType = HandlingType(behaviour);
    return car;
}

// Position 0: no locker, painted, drift; 1: number 5, 300, painted, racing; 2: number 7, 100.
bool BuildShowroom(World& w, std::string*) {
    SceneObject* hub = w.CreateObject("Showroom");
    hub->SetTag("MAIN");
    auto* show = hub->AddComponent<GarageController2>();
    hub->AddComponent<CarCounter>();
    BuildPanel(w, hub);
    hub->AddComponent<PlayerMoney2>();
    SceneObject* row = w.CreateObject("ColorRow");
    auto* buttons = row->AddComponent<ColorButtons>();
    // One button for each of the four palette colours. They are children of the row, whose own
    // active flag is what ColorRowOn reads.
    for (int i = 0; i < 4; ++i)
        buttons->colorBtns.push_back(
            w.CreateObject("Btn" + std::to_string(i), row)->AddComponent<Image>());
    show->colorButtons = buttons;
    // The numbers differ on purpose of the checks: the car at position 1 is stored as 1 in
    // SelectedCarIndex, as 5 in Car5Open and as 1 in ColorCar1.
    show->cars = {ShowroomCar(w, "Car0", -1, 0, 0, int(HandlingType::Drift)),
                  ShowroomCar(w, "Car1", 5, 300, 1, int(HandlingType::Racing)),
                  ShowroomCar(w, "Car2", 7, 100, -1, -1)};
    return true;
}

// Builds on GarageTest so that one test can open both scenes over the same store.
class ShowroomTest : public GarageTest {
  protected:
    ShowroomTest() { world.scenes().Register("Showroom", BuildShowroom); }
    // Points gui at the showroom's panel but leaves garage and tuning as they were; those two may
    // be used again only after another Open.
    void OpenShowroom() {
        ASSERT_TRUE(world.LoadSceneNow("Showroom"));
        Frames(1);
        show = world.FindObjectOfType<GarageController2>();
        gui = world.FindObjectOfType<GarageGUIController>();
    }
    bool ColorRowOn() const { return show->colorButtons->gameObject().activeSelf(); }
    GarageController2* show = nullptr;
};

TEST_F(ShowroomTest, OwnershipValuesCountDifferentlyFromTheGarage) {
    // The garage keys its car at position 1 by position, the showroom by the car's number 5.
    struct Case {
        int stored;  // -1: absent
        bool garageOwned, showroomOwned;
    } cases[] = {{-1, false, false}, {0, false, false}, {1, true, true}, {2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Clears the keys of the case before, including any stored selection, so that an owned car
        // reads 10000 and not 01000.
        store().DeleteAll();
        if (c.stored >= 0) {
            // Both keys get the same value, as each scene reads its own. A stored 2 tells them
            // apart: the garage accepts only 1, the showroom takes 2 as owned too.
            store().SetInt("Car1Open", c.stored);
            store().SetInt("Car5Open", c.stored);
        }
        Open();
        garage->OnBtnNext();
        EXPECT_EQ(PanelState(), c.garageOwned ? "10000" : "00111");
        OpenShowroom();
        show->OnBtnNext();
        EXPECT_EQ(PanelState(), c.showroomOwned ? "10000" : "00111");
        EXPECT_EQ(ColorRowOn(), c.showroomOwned);
    }
}

TEST_F(ShowroomTest, BuyingSelectsAndHandsTheHandlingTypeOver) {
    auto& settings = world.Service<VehicleSettings>();
    // No car in the showroom has this type, so a handover during opening would show up as a
    // change.
    settings.handlingType = HandlingType::Simulator;
    store().SetInt("Money", 300);
    OpenShowroom();
    EXPECT_EQ(show->GetCurCar()->name(), "Car0");
    EXPECT_EQ(PanelState(), "01000");
    EXPECT_EQ(settings.handlingType, HandlingType::Simulator) << "opening sets no handling type";

    show->OnBtnNext();
    EXPECT_EQ(PriceText(), "price : 300");
    EXPECT_FALSE(ColorRowOn());
    show->OnBtnBuy();
    EXPECT_TRUE(gui->dialogBuying->activeSelf());
    // Unlike in the garage, confirming also selects: the money goes from 300 to 0, and the car's
    // Racing type reaches the settings without a press on select.
    show->OnBtnBuyOk();
    EXPECT_EQ(store().GetInt("Money", -1), 0);
    EXPECT_EQ(store().GetInt("Car5Open", 0), 1);
    EXPECT_EQ(store().GetInt("SelectedCarIndex", -1), 1);
    EXPECT_EQ(PanelState(), "01000");
    EXPECT_TRUE(ColorRowOn());
    EXPECT_EQ(settings.handlingType, HandlingType::Racing);

    // No CarBehaviour: the handling type stays; no SetCarColor: no colour buttons.
    show->OnBtnNext();
    EXPECT_FALSE(ColorRowOn());
    show->OnBtnBuy();
    EXPECT_TRUE(gui->dialogNoMoney->activeSelf());
    // Two steps back, from position 2 over 1 to 0, whose car is the one with Drift.
    show->OnBtnPrev();
    show->OnBtnPrev();
    show->OnBtnSelect();
    EXPECT_EQ(settings.handlingType, HandlingType::Drift);
}

TEST_F(ShowroomTest, PaintIsChosenOnceStoredAtEachPressAndKeptAcrossLoads) {
    store().SetInt("ColorCar1", 9);  // damaged: outside the palette of four
    OpenShowroom();
    ASSERT_TRUE(store().HasKey("ColorCar0"));
    // The first colour is not known in advance, so the test takes it from the store and derives
    // the others from it. Adding 1 modulo 4 gives a different valid index, for example 0 after 3.
    const int first = store().GetInt("ColorCar0", -1);
    ASSERT_TRUE(first >= 0 && first < 4);
    auto* paint = show->GetCurCar()->GetComponent<SetCarColor>();
    auto bodyColor = [](SetCarColor* p) {
        return p->rends[0]->GetMaterialInstance()->GetColor("_Color");
    };
    EXPECT_EQ(bodyColor(paint), paint->carColors[size_t(first)]);
    auto* buttons = show->colorButtons.get();
    EXPECT_EQ(buttons->colorBtns[3]->color, (Color{0, 0, 1, 0.5f}));

    buttons->OnBtnColor((first + 1) % 4);
    EXPECT_EQ(store().GetInt("ColorCar0", -1), (first + 1) % 4);
    // Index 6 lies outside the palette, so the press must leave the stored colour alone.
    buttons->OnBtnColor(6);
    EXPECT_EQ(store().GetInt("ColorCar0", -1), (first + 1) % 4);

    store().SetInt("Car5Open", 1);
    show->OnBtnNext();  // the damaged paint is replaced by one inside the palette
    Frames(1);
    const int repaired = store().GetInt("ColorCar1", -1);
    EXPECT_TRUE(repaired >= 0 && repaired < 4) << repaired;

    OpenShowroom();
    paint = show->GetCurCar()->GetComponent<SetCarColor>();
    // Shows that the second load uses the stored press and does not choose a new colour.
    EXPECT_EQ(bodyColor(paint), paint->carColors[size_t((first + 1) % 4)]);
}

TEST_F(ShowroomTest, ACompletedRewardedVideoPaysTheShowroomThroughTheAdvertisingFront) {
    store().SetInt("Money", 10);
    Create("Ads")->AddComponent<AdsManager>();
    OpenShowroom();
    Seconds(1);  // the networks get ready
    show->ShowAdsReward();
    // Time for the video to finish and pay: 10 + 5000 = 5010.
    Seconds(1);
    EXPECT_EQ(store().GetInt("Money", -1), 5010);
}

TEST_F(ShowroomTest, StoredSelectionOutsideTheListOpensOnCarZeroAndStaysStored) {
    // Well past the end, the first index past a list of three, and a negative one.
    for (int stored : {7, 3, -1}) {
        SCOPED_TRACE(stored);
        store().SetInt("SelectedCarIndex", stored);
        Open();
        EXPECT_EQ(Shown()->name(), "Car0");
        EXPECT_EQ(PanelState(), "01000");
        OpenShowroom();
        EXPECT_EQ(show->GetCurCar()->name(), "Car0");
        EXPECT_EQ(PanelState(), "01000");
        // The default of 0 is none of the stored values, so a deleted key would fail here as well
        // as an overwritten one.
        EXPECT_EQ(store().GetInt("SelectedCarIndex", 0), stored);
    }
    EXPECT_TRUE(Logged("SelectedCarIndex 3 is outside the 3 cars; showing car 0"));
}

}  // namespace
}  // namespace kerb
