#pragma once
// The brief's OK: the race starts.
#include "engine/core/handle.h"
#include "race/button1.h"

namespace kerb {

class Missions;

class BriefOk : public Button1 {
  public:
    Ref<Missions> missions;

    void ButtonClick() override;

    KERB_DECLARE(BriefOk, KERB_BASE(Button1), KERB_FIELDS(missions))
};

}  // namespace kerb
