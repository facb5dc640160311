#pragma once
// The brief's Cancel: back to the start button.
#include "engine/core/handle.h"
#include "race/button1.h"

namespace kerb {

class Missions;

class BriefCancel : public Button1 {
  public:
    Ref<Missions> missions;

    void ButtonClick() override;

    KERB_DECLARE(BriefCancel, KERB_BASE(Button1), KERB_FIELDS(missions))
};

}  // namespace kerb
