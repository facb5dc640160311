#pragma once
// The start trigger of the timed checkpoint mission: the player driving out of it starts
// the countdown, once per start of the mission.
#include "engine/core/component.h"

namespace kerb {

class StartPoint : public Component {
  public:
    void OnTriggerExit(Collider& other) override;

    KERB_DECLARE(StartPoint)
};

}  // namespace kerb
