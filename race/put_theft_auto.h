#pragma once
// The drop-off point of the stolen car: parks it and gives the controls back to the own car.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class FollowCamera;

class PutTheftAuto : public Component {
  public:
    ObjectRef theftCar;
    Ref<FollowCamera> cam;
    ObjectRef playerCar;

    void OnCreate() override;
    void OnTriggerEnter(Collider& other) override;

    // Reached by the delayed call "SetCamera".
    void SetCamera();

    KERB_DECLARE(PutTheftAuto, KERB_FIELDS(theftCar, cam), KERB_STATE(playerCar),
                 KERB_OPS(SetCamera))
};

}  // namespace kerb
