#pragma once
// Runs scene-defined action lists when an object with the given tag enters or leaves the
// trigger volume on this object.
#include <string>

#include "engine/core/component.h"
#include "engine/ui/event.h"

namespace kerb {

class UniversalTrigger : public Component {
  public:
    Event onTriggerEnter;
    Event onTriggerExit;
    std::string colliderTag = "PlayerFPS";

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    KERB_DECLARE(UniversalTrigger, KERB_FIELDS(onTriggerEnter, onTriggerExit, colliderTag))
};

}  // namespace kerb
