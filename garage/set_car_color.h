#pragma once
// Showroom paint of one car, kept under "ColorCar"+carId and applied at once.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

class Renderer;

class SetCarColor : public Component {
  public:
    int carId = 0;
    std::vector<Ref<Renderer>> rends;
    std::vector<Color> carColors;
    int carColorNum = 0;

    void OnStart() override;

    void SetColor(int num);

  private:
    void Paint();

    KERB_DECLARE(SetCarColor, KERB_FIELDS(carId, rends, carColors), KERB_STATE(carColorNum),
                 KERB_OPS(SetColor))
};

}  // namespace kerb
