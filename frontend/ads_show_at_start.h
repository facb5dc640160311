#pragma once
// Asks the advertising front for an interstitial when its scene starts.
#include "engine/core/component.h"

namespace kerb {

class AdsShowAtStart : public Component {
  public:
    void OnStart() override;

    KERB_DECLARE(AdsShowAtStart)
};

}  // namespace kerb
