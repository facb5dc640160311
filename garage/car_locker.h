#pragma once
// Purchase data of a car in the garage list.
#include "engine/core/component.h"

namespace kerb {

class CarLocker : public Component {
  public:
    bool carLocked = false;
    int carPrice = 0;
    int carIndex = 0;  // number used in the car's tuning keys

    KERB_DECLARE(CarLocker, KERB_FIELDS(carLocked, carPrice, carIndex))
};

}  // namespace kerb
