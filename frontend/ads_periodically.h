#pragma once
// Scene data for periodic interstitials; nothing reads it.
#include "engine/core/component.h"

namespace kerb {

class AdsPeriodically : public Component {
  public:
    bool showImmediate = false;
    float delayImmediate = 5;
    float timeToShowAds = 0;
    float initTimeToShowAds = 0;

    KERB_DECLARE(AdsPeriodically, KERB_FIELDS(showImmediate, delayImmediate),
                 KERB_STATE(timeToShowAds), KERB_FIELDS(initTimeToShowAds))
};

}  // namespace kerb
