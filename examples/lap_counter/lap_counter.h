#pragma once
// Counts a lap every `lapSeconds` of game time and shows the count on a text.
#include <string>

#include "engine/core/component.h"
#include "engine/core/declare.h"
#include "engine/core/handle.h"
#include "engine/ui/widgets.h"

class LapCounter : public kerb::Component {
  public:
    float lapSeconds = 1;
    std::string prefix = "Laps: ";
    kerb::Ref<kerb::Text> label;

    int laps = 0;

    void OnUpdate() override;
    void ResetLaps();

  private:
    float sinceLap_ = 0;

    KERB_DECLARE(LapCounter, KERB_FIELDS(lapSeconds, prefix, label), KERB_STATE(laps),
                 KERB_OPS(ResetLaps))
};
