/*
 * Runs the tuning controller against cars built by BuildCar and reads the outcome off the car's
 * visible pieces and the settings store. A car's choices live under two keys ending in its index:
 * InstalledParts, a string whose digit at position c is the part fitted in category c, and
 * CarColor, the palette number. Handing a car to the controller loads both keys, so a test that
 * needs stored values writes them first. Paint is stored during loading, while the part record is
 * written later: by SaveConfig, by handing over another car, or when the controller is destroyed.
 * The second fixture covers play mode, where nothing is saved to the record.
 */
#include "garage/tuning_controller.h"

#include <gtest/gtest.h>

#include "engine/store/settings_store.h"
#include "engine/ui/widgets.h"
#include "tests/garage/tuning_rig.h"
#include "tests/support/test_world.h"

namespace kerb {
namespace {

using test::BuildCar;
using test::CarSetup;
using test::InstalledParts;
using test::Probe;

class TuningControllerTest : public test::TestWorld {
  protected:
    static constexpr int kCells = 4;

    // One cell more than the largest category used here (three parts), so a test can see that
    // surplus cells are switched off.
    TuningControllerTest() {
        categories = Create("Categories");
        parts = Create("Parts");
        colors = Create("Colors");
        for (int j = 0; j < kCells; ++j)
            Create("Cell" + std::to_string(j), parts)->AddComponent<Image>();
        SceneObject* o = Create("TuningController");
        // Kept off while the fields are filled, so the controller first becomes active with its
        // mode and panels already set.
        o->SetActive(false);
        tuning = o->AddComponent<TuningController>();
        tuning->isGarage = true;
        tuning->categoriesPanel = categories;
        tuning->partsPanel = parts;
        tuning->colorPanel = colors;
        o->SetActive(true);
    }

    // BuildCar returns the car switched off, so it is switched on before the hand-over. Calling
    // this a second time also makes the controller leave the previous car, which is what stores
    // that car's record.
    SceneObject* Show(SceneObject* car) {
        car->SetActive(true);
        tuning->SetCurrentCar(car);
        return car;
    }
    // Cell j stands for part j of the category on show, in child order.
    std::vector<bool> CellsOn() const {
        std::vector<bool> on;
        for (SceneObject* c : parts->children())
            on.push_back(c->activeSelf());
        return on;
    }
    Sprite* CellIcon(int j) const { return parts->GetChild(j)->GetComponent<Image>()->sprite; }

    SceneObject* categories = nullptr;
    SceneObject* parts = nullptr;
    SceneObject* colors = nullptr;
    TuningController* tuning = nullptr;
};

TEST_F(TuningControllerTest, FirstVisitWearsPartZeroAndStoresTheRandomPaintAtOnce) {
    CarSetup setup;
    setup.partsPerCategory = {3, 2, 2};
    setup.index = 4;
    SceneObject* car = Show(BuildCar(world, "Car", setup));

    EXPECT_EQ(InstalledParts(car), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(categories->activeSelf() && parts->activeSelf() && colors->activeSelf());
    ASSERT_TRUE(store().HasKey("CarColor4"));
    // The first paint is random, so the test reads the stored number and compares the car with
    // that palette entry instead of expecting a fixed colour.
    int paint = store().GetInt("CarColor4", -1);
    ASSERT_GE(paint, 0);
    ASSERT_LT(paint, 3);
    EXPECT_EQ(test::Paint(car), setup.palette[size_t(paint)]);
    EXPECT_FALSE(store().HasKey("InstalledParts4")) << "the record waits for the car to be left";
    // Category 0 is on show: three cells with their icons, the fourth off.
    EXPECT_EQ(CellsOn(), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(CellIcon(2), world.assets().Find<Sprite>("icon0_2"));

    tuning->OnBtnCategory(7);  // no such category on this car
    EXPECT_EQ(CellsOn(), (std::vector<bool>(kCells, false)));

    // This car has index 0 and so uses other keys; only leaving the first car can write
    // InstalledParts4. A fresh record has eight digits although the car has three categories.
    Show(BuildCar(world, "Other", CarSetup{}));
    EXPECT_EQ(store().GetString("InstalledParts4"), "00000000");
    EXPECT_EQ(store().GetInt("CarColor4", -1), paint);
}

TEST_F(TuningControllerTest, StoredRecordIsAppliedAndPositionsBeyondTheCategoriesSurviveASave) {
    // Digits 2, 1 and 0 belong to the car's three categories; 56789 has no category here and must
    // come back unchanged. Fitting part 0 in category 1 changes the second digit alone, giving
    // 20056789.
    store().SetString("InstalledParts1", "21056789");
    CarSetup setup;
    setup.partsPerCategory = {3, 2, 1};
    setup.index = 1;
    SceneObject* car = Show(BuildCar(world, "Car", setup));
    EXPECT_EQ(InstalledParts(car), (std::vector<int>{2, 1, 0}));

    tuning->OnBtnCategory(1);
    tuning->OnBtnPart(0);
    EXPECT_EQ(InstalledParts(car), (std::vector<int>{2, 0, 0}));
    tuning->SaveConfig();
    EXPECT_EQ(store().GetString("InstalledParts1"), "20056789");
}

TEST_F(TuningControllerTest, RepeatedPressesAreIgnoredUnlessTheCategoryChanged) {
    SceneObject* car = Show(BuildCar(world, "Car", CarSetup{}));
    tuning->OnBtnCategory(1);
    tuning->OnBtnPart(1);
    test::PartProbe* chosen = Probe(car, 1, 1);
    test::PartProbe* other = Probe(car, 1, 0);
    EXPECT_EQ(chosen->trueCount, 1);
    // Loading has already sent part messages, so the count is taken here and compared later
    // instead of being assumed.
    const int otherFalse = other->falseCount;

    // None of these three presses changes anything: the part is current, then the category is
    // current, so no change is pending when the part is pressed again.
    tuning->OnBtnPart(1);
    tuning->OnBtnCategory(1);
    tuning->OnBtnPart(1);
    EXPECT_EQ(chosen->trueCount, 1);
    EXPECT_EQ(other->falseCount, otherFalse);

    // A pending category change lets the same number through, now for category 0.
    tuning->OnBtnCategory(0);
    tuning->OnBtnPart(1);
    EXPECT_EQ(InstalledParts(car), (std::vector<int>{1, 1, 0}));
}

TEST_F(TuningControllerTest, LockedCarHidesThePanelsAndTheNextHandOverSavesNothing) {
    CarSetup locked;
    locked.locked = true;
    locked.index = 3;
    Show(BuildCar(world, "Locked", locked));
    EXPECT_FALSE(categories->activeSelf() || parts->activeSelf() || colors->activeSelf());
    EXPECT_FALSE(tuning->initComplete);
    CarSetup other;
    other.index = 5;
    // Taking the next car is the moment a tunable car would be saved; the locked one must leave
    // neither key behind. The parts panel also has to come back for the new car.
    Show(BuildCar(world, "Other", other));
    EXPECT_FALSE(store().HasKey("InstalledParts3") || store().HasKey("CarColor3"));
    EXPECT_TRUE(parts->activeSelf());
}

// Loading goes through the button guards; without a fresh start a car whose first digit
// matched the part already current would keep whatever its category-0 parts showed.
TEST_F(TuningControllerTest, EveryLoadAppliesAllCategoriesWhateverWasCurrentBefore) {
    Show(BuildCar(world, "A", CarSetup{}));
    tuning->OnBtnCategory(0);
    tuning->OnBtnPart(0);  // category 0 current, part 0 current, no change pending
    CarSetup b;
    b.index = 1;
    SceneObject* carB = Show(BuildCar(world, "B", b));
    // InstalledParts reports -1 where several pieces show, and BuildCar leaves every piece on, so
    // a skipped category would read -1 and not 0.
    EXPECT_EQ(InstalledParts(carB), (std::vector<int>{0, 0, 0}));
}

TEST_F(TuningControllerTest, PaintGoesToThePaletteAndEveryPartAndIsSavedWithTheRecord) {
    SceneObject* car = Show(BuildCar(world, "Car", CarSetup{}));
    // Loading paints the parts too, hence the starting count. Part 1 of category 2 is not fitted
    // and part 0 of category 0 is, yet both must get the message.
    int before = Probe(car, 2, 1)->paintCount;
    tuning->OnBtnColor(1);
    EXPECT_EQ(test::Paint(car), Color::Green());
    EXPECT_EQ(Probe(car, 2, 1)->paintCount, before + 1);
    EXPECT_EQ(Probe(car, 0, 0)->paintCount, before + 1);

    tuning->OnBtnColor(3);  // a button beyond this car's palette
    EXPECT_EQ(test::Paint(car), Color::Green());
    EXPECT_EQ(tuning->carColorInt, 1);
    tuning->SaveConfig();
    EXPECT_EQ(store().GetInt("CarColor0", -1), 1);
}

// The window closed in the garage: the car was never left, selected or exited from.
TEST_F(TuningControllerTest, WhatWasFittedIsKeptWhenTheGameEndsInTheGarage) {
    Show(BuildCar(world, "Car", CarSetup{}));
    tuning->OnBtnCategory(1);
    tuning->OnBtnPart(1);
    // Picks a colour other than the random one, for example 2 becomes 0, so the stored number
    // can't be the one left by loading.
    const int paint = (tuning->carColorInt + 1) % 3;
    tuning->OnBtnColor(paint);
    ASSERT_FALSE(store().HasKey("InstalledParts0"));
    world.Destroy(&tuning->gameObject());
    Frames(1);
    EXPECT_EQ(store().GetString("InstalledParts0"), "01000000");
    EXPECT_EQ(store().GetInt("CarColor0", -1), paint);
}

TEST_F(TuningControllerTest, DamagedRecordsAreRepairedWithoutTouchingOtherKeys) {
    struct Case {
        const char* record;
        int storedPaint;
        std::vector<int> installed;
        const char* saved;
    } cases[] = {
        {"2x1", 1, {2, 0, 1}, "201"},            // a non-digit counts as part 0
        {"1", 1, {1, 0, 0}, "100"},              // too short: padded for every category
        {"", 1, {0, 0, 0}, "000"},               // empty: still tunable and saved
        {"21034567", 9, {2, 1, 0}, "21034567"},  // paint outside the palette
        {"10000000", -2, {1, 0, 0}, "10000000"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        store().DeleteAll();
        store().SetInt("Money", 777);
        store().SetString("InstalledParts8", "99999999");
        CarSetup setup;
        setup.partsPerCategory = {3, 2, 2};
        setup.index = 2;
        store().SetString("InstalledParts2", c.record);
        // Both keys must be in place before the car is shown, because loading reads them.
        store().SetInt("CarColor2", c.storedPaint);
        SceneObject* car = Show(BuildCar(world, "Car" + std::to_string(n++), setup));
        EXPECT_EQ(InstalledParts(car), c.installed);
        int paint = store().GetInt("CarColor2", -1);
        EXPECT_TRUE(paint >= 0 && paint < 3) << paint;
        // A number within the palette is kept. Otherwise (9 or -2) any valid number will do, but
        // it must be in the store already, before SaveConfig runs.
        if (c.storedPaint >= 0 && c.storedPaint < 3) {
            EXPECT_EQ(paint, c.storedPaint);
        }
        EXPECT_EQ(test::Paint(car), setup.palette[size_t(paint)]);

        tuning->OnBtnCategory(0);
        tuning->OnBtnPart(12);  // no digit: not kept in the record
        tuning->SaveConfig();
        // Part 12 does not fit in a single digit, so the first position still holds the part that
        // was loaded: the record "2x1" is saved as 201.
        EXPECT_EQ(store().GetString("InstalledParts2"), c.saved);
        EXPECT_EQ(store().GetInt("Money", 0), 777);
        EXPECT_EQ(store().GetString("InstalledParts8"), "99999999");
        // The controller lets go of the car before it is destroyed. The next pass empties the
        // store, so nothing written here reaches the next case.
        tuning->SetCurrentCar(nullptr);
        world.Destroy(car);
        Frames(1);
    }
    EXPECT_FALSE(Warnings().empty());
}

class PlayTuningTest : public test::TestWorld {
  protected:
    // The player's car, then the play-mode controller, as a driving scene spawns them.
    SceneObject* Spawn() {
        // The car is tagged and on before the controller becomes active. These tests never call
        // SetCurrentCar, so the controller has to come by the car itself.
        SceneObject* car = BuildCar(world, "PlayerCar", CarSetup{});
        car->SetTag("Player");
        car->SetActive(true);
        SceneObject* o = Create("PlayTuning");
        o->SetActive(false);
        o->AddComponent<TuningController>()->isGarage = false;
        o->SetActive(true);
        return car;
    }
};

TEST_F(PlayTuningTest, AppliesTheSelectedCarsRecordOnceAndNeverSavesIt) {
    struct Case {
        int selected;  // -1: never stored
        std::vector<int> installed;
    } cases[] = {{-1, {1, 0, 1}}, {2, {0, 1, 1}}};
    // The car's own index is 0 in both passes, so the second shows that SelectedCarIndex picks the
    // record: 011 from car 2. With no selection stored, car 0's record applies, giving 1, 0, 1.
    for (const Case& c : cases) {
        store().DeleteAll();
        store().SetString("InstalledParts0", "10100000");
        store().SetString("InstalledParts2", "01100000");
        store().SetInt("CarColor2", 2);
        if (c.selected >= 0) store().SetInt("SelectedCarIndex", c.selected);
        SceneObject* car = Spawn();
        EXPECT_EQ(InstalledParts(car), c.installed) << c.selected;
        Frames(3);
        // Further frames must not apply the record again: the two parts of category 0 have
        // received one true message between them.
        EXPECT_EQ(Probe(car, 0, 0)->trueCount + Probe(car, 0, 1)->trueCount, 1);
        int carNo = c.selected < 0 ? 0 : c.selected;
        EXPECT_TRUE(store().HasKey("CarColor" + std::to_string(carNo)));
        if (c.selected == 2) {
            EXPECT_EQ(test::Paint(car), Color::White());
        }
        world.Destroy(car);
        Frames(1);
    }
    EXPECT_EQ(store().GetString("InstalledParts2"), "01100000");
}

}  // namespace
}  // namespace kerb
