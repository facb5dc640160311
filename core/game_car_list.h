#pragma once
// The race scene's car list: the children of its object. Takes the verified "playerCar",
// switches the other cars off, puts the car at "StartPoint" and gives it to the camera rig.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class GameCarList : public Component {
  public:
    std::vector<ObjectRef> carList;
    int currentCar = 0;
    ObjectRef carStartPointT;
    ObjectRef cameraRig;  // "Multipurpose Camera Rig", carries the FollowCamera

    void OnStart() override;

    void InitGO();
    void LoadPlayerCar();

    KERB_DECLARE(GameCarList, KERB_STATE(carList, currentCar, carStartPointT),
                 KERB_FIELDS(cameraRig), KERB_OPS(InitGO, LoadPlayerCar))
};

}  // namespace kerb
