#pragma once
// Showroom ownership of one car, kept under "Car"+carIndex+"Open" by the car's own number.
#include "engine/core/component.h"

namespace kerb {

class CarLocker2 : public Component {
  public:
    bool carLocked = false;
    int carPrice = 0;
    int carIndex = 0;
    bool carUnlocked = false;

    void OnStart() override;

    bool GetCarUnlocked();
    void SetCarUnlocked();
    int GetCarPrice() const { return carPrice; }

    KERB_DECLARE(CarLocker2, KERB_FIELDS(carLocked, carPrice, carIndex), KERB_STATE(carUnlocked),
                 KERB_OPS(GetCarUnlocked, SetCarUnlocked, GetCarPrice))
};

}  // namespace kerb
