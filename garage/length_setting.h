#pragma once
// Ride height: in the garage it moves the wheels and the car; in driving scenes it lowers
// the body pieces instead.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class LengthSetting : public Component {
  public:
    float wheelDeltaPosY = 0;
    std::vector<ObjectRef> wheels;
    float carPosY = 0;  // 0: not taken yet
    float wheelPosY = 0;
    ObjectRef car;
    bool isGarage = false;
    std::vector<ObjectRef> carParts;

    void OnCreate() override;

    void OnBtnPart(bool selected);

    KERB_DECLARE(LengthSetting, KERB_FIELDS(wheelDeltaPosY, wheels),
                 KERB_STATE(carPosY, wheelPosY, car), KERB_FIELDS(isGarage, carParts),
                 KERB_OPS(OnBtnPart))
};

}  // namespace kerb
