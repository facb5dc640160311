#include "garage/car_part_category.h"

#include "engine/core/type_registry.h"

namespace kerb {

KERB_REGISTER_TYPE(CarPartCategory) {
    type.Field("carPartCategoryName", &CarPartCategory::carPartCategoryName)
        .Field("carPartCategoryIndex", &CarPartCategory::carPartCategoryIndex)
        .Field("carPartCategoryIcon", &CarPartCategory::carPartCategoryIcon)
        .Field("parts", &CarPartCategory::parts);
}

}  // namespace kerb
