#pragma once
// A reduced hub: places the chosen car at the start point and hands it to the camera.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class VehicleCamera;

class GameController1 : public Component {
  public:
    Ref<VehicleCamera> cam;
    std::vector<ObjectRef> cars;
    ObjectRef startPoint;
    ObjectRef curCar;

    void OnCreate() override;

    KERB_DECLARE(GameController1, KERB_FIELDS(cam, cars, startPoint), KERB_STATE(curCar))
};

}  // namespace kerb
