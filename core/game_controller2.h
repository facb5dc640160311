#pragma once
// The free-ride scene's hub: shows the chosen car, points the camera at it, then places it.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class SceneObject;
class VehicleCamera;

class GameController2 : public Component {
  public:
    std::vector<ObjectRef> cars;
    Ref<VehicleCamera> cam;
    ObjectRef startPoint;
    int selCarIndex = 0;

    void OnStart() override;

    void Load();
    void ShowCar();
    void SetCam();
    void SetCarPosAndRot();
    SceneObject* GetCurCar() const;

    KERB_DECLARE(GameController2, KERB_FIELDS(cars, cam, startPoint), KERB_STATE(selCarIndex),
                 KERB_OPS(Load, ShowCar, SetCam, SetCarPosAndRot, GetCurCar))
};

}  // namespace kerb
