/*
 * Requests an interstitial on start; without a front it does nothing.
 */
#include "frontend/ads_run_at_start.h"

#include "frontend/ads_manager.h"

namespace kerb {

void AdsRunAtStart::OnStart() {
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowAds();
}

}  // namespace kerb
