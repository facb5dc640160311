#pragma once
// Keeps the race series at hand for the scene's wiring.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class Missions;

class StartRace : public Component {
  public:
    Ref<Missions> missions;

    void OnCreate() override;

    KERB_DECLARE(StartRace, KERB_FIELDS(missions))
};

}  // namespace kerb
