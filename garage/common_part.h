#pragma once
// One selectable tuning part: its number within the category and its cell icon.
#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "garage/car_part_categories.h"

namespace kerb {

class CommonPart : public Component {
  public:
    CarPartCategories carPartCategoryName = CarPartCategories::BumperFront;
    int carPartIndex = 0;
    Sprite* carPartIcon = nullptr;

    KERB_DECLARE(CommonPart, KERB_FIELDS(carPartCategoryName, carPartIndex, carPartIcon))
};

}  // namespace kerb
