#pragma once
// A pick-up point: shows the delivery point and posts a message when the car arrives.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class GUIController;

class TookStuff : public Component {
  public:
    ObjectRef endPoint;  // the delivery point, hidden until the pick-up
    std::string startMessage;
    std::string triggerMessage;
    Ref<GUIController> guiController;

    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;

    Routine Message(std::string message);

    KERB_DECLARE(TookStuff, KERB_FIELDS(endPoint, startMessage, triggerMessage),
                 KERB_STATE(guiController), KERB_OPS(Message))
};

}  // namespace kerb
