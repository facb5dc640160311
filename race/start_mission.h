#pragma once
// Opens the brief of the next race; the HUD shows this button again when a race is offered.
#include "engine/core/handle.h"
#include "race/button1.h"

namespace kerb {

class Missions;

class StartMission : public Button1 {
  public:
    Ref<Missions> missions;

    void ButtonClick() override;

    KERB_DECLARE(StartMission, KERB_BASE(Button1), KERB_FIELDS(missions))
};

}  // namespace kerb
