/*
 * Applies and records the tuning of one car at a time. SetCurrentCar saves the car being left,
 * collects the new car's categories and palette and calls LoadConfig; outside the garage OnCreate
 * loads the player's car instead. LoadConfig replays the stored record through the button
 * handlers, so loading and pressing share one path. initComplete tells them apart: while it is
 * false, part presses are applied but not written to installedPartsInt.
 */
#include "garage/tuning_controller.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/random.h"
#include "engine/store/settings_store.h"
#include "engine/ui/widgets.h"
#include "garage/car_locker.h"

namespace kerb {

namespace {
// Part 0 for eight categories; LoadConfig pads it for a car with more.
const char* const kDefaultRecord = "00000000";

std::string PartsKey(int car) {
    return "InstalledParts" + std::to_string(car);
}
std::string ColorKey(int car) {
    return "CarColor" + std::to_string(car);
}
}  // namespace

void TuningController::OnCreate() {
    if (isGarage) {
        FillPartsCell();
        HidePartsCell();
    } else {
        SetCurrentCarGame();
    }
}

void TuningController::SetCurrentCar(SceneObject* car) {
    // Has to come first: SaveConfig writes under carIndex, which still belongs to the car being
    // left.
    if (initComplete) SaveConfig();
    usedCarPartCategories.clear();
    currentCar = car;
    // Stays false for a locked car, so that neither the next change of car nor OnDestroy saves
    // anything for it.
    initComplete = false;
    if (!car) return;
    auto* locker = car->GetComponent<CarLocker>();
    for (SceneObject* child : car->children()) {
        if (child->CompareTag("Tuning") && locker && !locker->carLocked) {
            SetPanels(true);
            CollectTuning(*child);
            carIndex = locker->carIndex;
            LoadConfig();
            return;
        }
        SetPanels(false);
    }
}

// The game may end in the garage (the window closed) without the car being left: what was
// fitted and painted since the last save is kept all the same.
void TuningController::OnDestroy() {
    if (!isGarage || !initComplete || installedPartsStr.empty()) return;
    SettingsStore& store = world().store();
    // Writes only if the parts or the paint differ from the store; a missing paint entry counts as
    // a difference.
    if (store.GetString(PartsKey(carIndex), "") != Record() || !store.HasKey(ColorKey(carIndex)) ||
        store.GetInt(ColorKey(carIndex), 0) != carColorInt)
        SaveConfig();
}

// Parts 2, 0 and 5 give "205". The place of a digit is its category, so every number has to stay a
// single digit.
std::string TuningController::Record() const {
    std::string record;
    record.reserve(installedPartsInt.size());
    for (int part : installedPartsInt)
        record += std::to_string(part);
    return record;
}

void TuningController::SaveConfig() {
    if (installedPartsStr.empty()) return;
    installedPartsStr = Record();
    SettingsStore& store = world().store();
    StoreWriteGroup group(store);  // the parts and the paint of one car go together
    store.SetString(PartsKey(carIndex), installedPartsStr);
    store.SetInt(ColorKey(carIndex), carColorInt);
}

void TuningController::LoadConfig() {
    SettingsStore& store = world().store();
    const std::string key = PartsKey(carIndex);
    installedPartsStr = store.HasKey(key) ? store.GetString(key, kDefaultRecord) : kDefaultRecord;
    // Every category needs a position, or its part presses could not be kept.
    if (installedPartsStr.size() < usedCarPartCategories.size()) {
        Log::Warning(fmt::format("{} \"{}\" is shorter than the car's {} categories; padded with 0",
                                 key, installedPartsStr, usedCarPartCategories.size()));
        // Zeros go at the end, so stored digits keep their categories: "12" with four categories
        // becomes "1200".
        installedPartsStr.resize(usedCarPartCategories.size(), '0');
    }
    // A load applies every category afresh, whatever the previous car left current.
    curCategoryIndex = -1;
    curPartIndex = -1;
    changedCategory = false;

    // Sized by the record, not by the categories: digits beyond the car's categories are not
    // applied, but the next save writes them back.
    installedPartsInt.assign(installedPartsStr.size(), 0);
    for (size_t k = 0; k < installedPartsStr.size(); ++k) {
        char c = installedPartsStr[k];
        if (c >= '0' && c <= '9') {
            installedPartsInt[k] = c - '0';
        } else {
            Log::Warning(fmt::format(
                "{}: character '{}' at position {} is not a digit; part 0 used", key, c, k));
        }
        if (k < usedCarPartCategories.size()) {
            // The category goes first because OnBtnPart acts on the current one. The change of
            // category also lets an equal number through: with "00" the second part 0 would
            // otherwise count as a repeat press.
            OnBtnCategory(int(k));
            OnBtnPart(installedPartsInt[k]);
        }
    }

    const int palette = PaletteSize();
    // Drawn before the store is read, as it stands in both for a missing entry and for an index
    // outside the palette.
    carColorInt = world().random().Range(0, palette);
    const std::string colorKey = ColorKey(carIndex);
    if (store.HasKey(colorKey)) {
        int stored = store.GetInt(colorKey, carColorInt);
        if (palette > 0 && (stored < 0 || stored >= palette)) {
            Log::Warning(fmt::format("{} {} is outside the palette of {}; colour {} used", colorKey,
                                     stored, palette, carColorInt));
            store.SetInt(colorKey, carColorInt);
        } else {
            carColorInt = stored;
        }
    } else {
        store.SetInt(colorKey, carColorInt);
    }
    if (palette > 0) OnBtnColor(carColorInt);

    // The replay ends on the last category, so the first is made current again.
    OnBtnCategory(0);
    // Set last, so that the replay above is not taken for the player's own presses.
    initComplete = true;
}

void TuningController::OnBtnCategory(int num) {
    prevCategoryIndex = curCategoryIndex;
    curCategoryIndex = num;
    if (num == prevCategoryIndex) return;
    changedCategory = true;
    if (!isGarage) return;
    HidePartsCell();
    for (const Ref<CarPartCategory>& ref : usedCarPartCategories) {
        CarPartCategory* category = ref.get();
        // Matches the category's own index, not its place in the list. LoadConfig passes 0 up to
        // the number of categories less one, so the indices have to cover that range for each
        // category to be loaded.
        if (!category || category->carPartCategoryIndex != num) continue;
        for (size_t j = 0; j < category->parts.size(); ++j) {
            // Cell j shows the part at place j; parts beyond the last cell get no icon.
            if (j >= partsCell.size()) {
                Log::Warning(
                    fmt::format("Category {} of \"{}\" has more parts than the {} part cells", num,
                                category->gameObject().Path(), partsCell.size()));
                break;
            }
            SceneObject* cell = partsCell[j].get();
            if (!cell) continue;
            cell->SetActive(true);
            CommonPart* part = category->parts[j].get();
            if (auto* img = cell->GetComponentInChildren<Image>(true); img && part)
                img->SetSprite(part->carPartIcon);
        }
        break;
    }
}

void TuningController::OnBtnPart(int num) {
    prevPartIndex = curPartIndex;
    curPartIndex = num;
    // A repeat press is ignored only within one category, since part 2 of another category is a
    // different part.
    if (num == prevPartIndex && !changedCategory) return;
    if (initComplete) {
        // One digit per position: anything else would shift every later position.
        if (num < 0 || num > 9) {
            Log::Warning(fmt::format("Part {} cannot be kept in {}: part numbers are 0 to 9", num,
                                     PartsKey(carIndex)));
        } else if (curCategoryIndex < 0 || curCategoryIndex >= int(installedPartsInt.size())) {
            Log::Warning(fmt::format("Category {} has no position in {}", curCategoryIndex,
                                     PartsKey(carIndex)));
        } else {
            installedPartsInt[size_t(curCategoryIndex)] = num;
        }
    }
    // Each part of the category is told whether it is the chosen one, so the same pass removes the
    // old part and fits the new. A number that matches no part deselects them all.
    for (const Ref<CarPartCategory>& ref : usedCarPartCategories) {
        CarPartCategory* category = ref.get();
        if (!category || category->carPartCategoryIndex != curCategoryIndex) continue;
        for (const Ref<CommonPart>& partRef : category->parts)
            if (CommonPart* part = partRef.get())
                part->gameObject().SendMessage("OnBtnPart", part->carPartIndex == curPartIndex,
                                               Receiver::Required);
    }
    changedCategory = false;
}

void TuningController::OnBtnColor(int num) {
    const int palette = PaletteSize();
    if (num < 0 || num >= palette) {
        Log::Warning(fmt::format("Colour {} is outside the palette of {} of car {}", num, palette,
                                 carIndex));
        return;
    }
    // Needs no null check: without a colorSetting the palette size is 0 and the range test above
    // has already returned.
    colorSetting->SetColor(num);
    // The message is optional because not every part class has a PaintPart; OriginalPart, for one,
    // does not.
    for (const Ref<CarPartCategory>& ref : usedCarPartCategories)
        if (CarPartCategory* category = ref.get())
            for (const Ref<CommonPart>& partRef : category->parts)
                if (CommonPart* part = partRef.get())
                    part->gameObject().SendMessage("PaintPart", Value(), Receiver::Optional);
    carColorInt = num;
}

void TuningController::SetCurrentCarGame() {
    SceneObject* car = world().FindWithTag("Player");
    currentCar = car;
    if (!car) {
        Log::Warning("TuningController: no object tagged Player; no tuning applied");
        return;
    }
    for (SceneObject* child : car->children()) {
        if (!child->CompareTag("Tuning")) continue;
        CollectTuning(*child);
        SettingsStore& store = world().store();
        // Without a stored selection carIndex keeps its value, 0 unless something has set it.
        if (store.HasKey("SelectedCarIndex")) carIndex = store.GetInt("SelectedCarIndex", 0);
        LoadConfig();
        return;
    }
}

// The cells follow the order of the panel's children, which decides where OnBtnCategory shows each
// part.
void TuningController::FillPartsCell() {
    partsCell.clear();
    if (SceneObject* panel = partsPanel.get())
        for (SceneObject* cell : panel->children())
            partsCell.push_back(cell);
}

void TuningController::HidePartsCell() {
    for (const ObjectRef& cell : partsCell)
        if (SceneObject* o = cell.get()) o->SetActive(false);
}

void TuningController::SetPanels(bool on) {
    for (const ObjectRef* panel : {&categoriesPanel, &partsPanel, &colorPanel})
        if (SceneObject* o = panel->get()) o->SetActive(on);
}

void TuningController::CollectTuning(SceneObject& tuning) {
    usedCarPartCategories.clear();
    colorSetting = nullptr;  // never paint the previous car
    for (SceneObject* child : tuning.children()) {
        // A child with both components counts as a category only; of several palettes the last one
        // is used.
        if (auto* category = child->GetComponent<CarPartCategory>())
            usedCarPartCategories.push_back(category);
        else if (auto* palette = child->GetComponent<ColorSetting>())
            colorSetting = palette;
    }
}

int TuningController::PaletteSize() const {
    ColorSetting* palette = colorSetting.get();
    return palette ? int(palette->carColors.size()) : 0;
}

}  // namespace kerb
