#pragma once
// Abandons the current race; it is offered again after the delay.
#include "engine/core/handle.h"
#include "race/button1.h"

namespace kerb {

class Missions;

class CancelRace : public Button1 {
  public:
    Ref<Missions> missions;

    void ButtonClick() override;

    KERB_DECLARE(CancelRace, KERB_BASE(Button1), KERB_FIELDS(missions))
};

}  // namespace kerb
