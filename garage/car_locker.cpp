#include "garage/car_locker.h"

#include "engine/core/type_registry.h"

namespace kerb {

KERB_REGISTER_TYPE(CarLocker) {
    type.Field("carLocked", &CarLocker::carLocked)
        .Field("carPrice", &CarLocker::carPrice)
        .Field("carIndex", &CarLocker::carIndex);
}

}  // namespace kerb
