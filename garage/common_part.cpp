#include "garage/common_part.h"

#include "engine/core/type_registry.h"

namespace kerb {

KERB_REGISTER_TYPE(CommonPart) {
    type.Field("carPartCategoryName", &CommonPart::carPartCategoryName)
        .Field("carPartIndex", &CommonPart::carPartIndex)
        .Field("carPartIcon", &CommonPart::carPartIcon);
}

}  // namespace kerb
