#include "frontend/ads_periodically.h"

#include "engine/core/type_registry.h"

namespace kerb {

KERB_REGISTER_TYPE(AdsPeriodically) {
    type.Field("showImmediate", &AdsPeriodically::showImmediate)
        .Field("delayImmediate", &AdsPeriodically::delayImmediate)
        .Field("timeToShowAds", &AdsPeriodically::timeToShowAds)
        .Field("initTimeToShowAds", &AdsPeriodically::initTimeToShowAds);
}

}  // namespace kerb
