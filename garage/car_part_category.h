#pragma once
// A tuning category of a car: its number in the installed-parts record and its parts.
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "garage/car_part_categories.h"
#include "garage/common_part.h"

namespace kerb {

class CarPartCategory : public Component {
  public:
    CarPartCategories carPartCategoryName = CarPartCategories::BumperFront;
    int carPartCategoryIndex = 0;
    Sprite* carPartCategoryIcon = nullptr;
    std::vector<Ref<CommonPart>> parts;  // entry j is part number j

    KERB_DECLARE(CarPartCategory,
                 KERB_FIELDS(carPartCategoryName, carPartCategoryIndex, carPartCategoryIcon, parts))
};

}  // namespace kerb
