#pragma once
// The car-theft point: the player leaves the own car parked here and drives the stolen one.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class FollowCamera;
class GUIController;

class GetTheftAuto : public Component {
  public:
    ObjectRef putPoint;  // the drop-off point, hidden until the theft
    ObjectRef theftCar;
    ObjectRef mainTheftCollider;  // tagged "CarCollider" 5 s after the theft
    Ref<FollowCamera> cam;
    std::string startMessage;
    std::string triggerMessage;
    ObjectRef playerCar;
    Ref<GUIController> guiController;

    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;

    // Reached by name (step routine and delayed call).
    Routine Message(std::string message);
    void ChangeTag();

    KERB_DECLARE(GetTheftAuto,
                 KERB_FIELDS(putPoint, theftCar, mainTheftCollider, cam, startMessage,
                             triggerMessage),
                 KERB_STATE(playerCar, guiController), KERB_OPS(Message, ChangeTag))
};

}  // namespace kerb
