#pragma once
// Keeps a car's flat shadow on the car's heading and pitch, never its roll. The shadow
// object is a child of the car.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kerb {

class CarShadow : public Component {
  public:
    Quat _facing{1, 0, 0, 0};

    void OnStart() override;
    void OnLateUpdate() override;

    KERB_DECLARE(CarShadow)
};

}  // namespace kerb
