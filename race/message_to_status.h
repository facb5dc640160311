#pragma once
// A message point: its text replaces the race status line the moment the car arrives.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class GUIController;

class MessageToStatus : public Component {
  public:
    std::string message;
    Ref<GUIController> guiController;

    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;

    // Kept like the other errand points' routine; this point posts at once instead.
    Routine Message(std::string message);

    KERB_DECLARE(MessageToStatus, KERB_FIELDS(message), KERB_STATE(guiController),
                 KERB_OPS(Message))
};

}  // namespace kerb
