#pragma once
// A car's fuel: burnt every second by a repeating delayed call, topped up by the "Refuel"
// message, and a warning lamp that blinks from a routine while the tank runs low.
#include <string>

#include "engine/core/component.h"
#include "engine/core/declare.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"

class FuelGauge : public kerb::Component {
  public:
    float capacity = 40;
    float burnPerSecond = 2;
    float lowShare = 0.25f;  // of the capacity: below it the lamp blinks
    float blinkSeconds = 0.25f;
    kerb::Ref<kerb::Text> label;
    kerb::ObjectRef warningLamp;

    float fuel = 0;
    bool low = false;
    int blinks = 0;

    void OnStart() override;
    void Burn();
    void Refuel(float litres);
    kerb::Routine Blink();

    KERB_DECLARE(FuelGauge,
                 KERB_FIELDS(capacity, burnPerSecond, lowShare, blinkSeconds, label,
                             warningLamp),
                 KERB_STATE(fuel, low, blinks), KERB_OPS(Burn, Refuel, Blink))

  private:
    void Show();
};
