#pragma once
// Names the handling style the vehicle package should use for this car; the showroom
// reads it when the car is selected.
#include "engine/core/component.h"
#include "engine/vehicle/vehicle.h"

namespace kerb {

class CarBehaviour : public Component {
  public:
    HandlingType behaviorType = HandlingType::SemiArcade;

    KERB_DECLARE(CarBehaviour, KERB_FIELDS(behaviorType))
};

}  // namespace kerb
