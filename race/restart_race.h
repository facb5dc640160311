#pragma once
// Runs the current race again from its start, without an award.
#include "engine/core/handle.h"
#include "race/button1.h"

namespace kerb {

class Missions;

class RestartRace : public Button1 {
  public:
    Ref<Missions> missions;

    void ButtonClick() override;

    KERB_DECLARE(RestartRace, KERB_BASE(Button1), KERB_FIELDS(missions))
};

}  // namespace kerb
