#pragma once
// Keeps each car's installed tuning parts and paint: the record "InstalledParts"+N (one digit
// per category) and the paint index "CarColor"+N. Garage mode edits them through the tuning
// panels; play mode applies the selected car's record once to the player's car, when it is
// created: place it after the car (a later object, or the car's last child) so that the
// car's part objects are live by then.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "garage/car_part_category.h"
#include "garage/color_setting.h"

namespace kerb {

class TuningController : public Component {
  public:
    ObjectRef categoriesPanel;
    ObjectRef partsPanel;
    ObjectRef colorPanel;
    bool isGarage = false;
    std::vector<Ref<CarPartCategory>> usedCarPartCategories;
    Ref<ColorSetting> colorSetting;
    std::vector<ObjectRef> partsCell;
    int prevCategoryIndex = 0;
    int curCategoryIndex = -1;
    int prevPartIndex = 0;
    int curPartIndex = -1;
    ObjectRef currentCar;
    bool changedCategory = false;
    std::string installedPartsStr;
    std::vector<int> installedPartsInt;
    int carColorInt = 0;
    int carIndex = 0;
    bool initComplete = false;

    void OnCreate() override;
    void OnDestroy() override;

    void SetCurrentCar(SceneObject* car);
    void SaveConfig();
    void LoadConfig();
    void OnBtnCategory(int num);
    void OnBtnPart(int num);
    void OnBtnColor(int num);

  private:
    void SetCurrentCarGame();
    void FillPartsCell();
    void HidePartsCell();
    void SetPanels(bool on);
    void CollectTuning(SceneObject& tuning);
    std::string Record() const;
    int PaletteSize() const;

    KERB_DECLARE(TuningController, KERB_FIELDS(categoriesPanel, partsPanel, colorPanel, isGarage),
                 KERB_STATE(usedCarPartCategories, colorSetting, partsCell),
                 KERB_STATE(prevCategoryIndex, curCategoryIndex, prevPartIndex, curPartIndex,
                            currentCar, changedCategory, installedPartsStr, installedPartsInt,
                            carColorInt, carIndex, initComplete),
                 KERB_OPS(SetCurrentCar, SaveConfig, LoadConfig, OnBtnCategory, OnBtnPart,
                          OnBtnColor))
};

}  // namespace kerb
