#include "world/car_behaviour.h"

#include "engine/core/type_registry.h"

namespace kerb {

KERB_REGISTER_TYPE(CarBehaviour) {
    type.Field("behaviorType", &CarBehaviour::behaviorType);
}

}  // namespace kerb
