/*
 * Skipped when no front exists; otherwise ShowAds applies its interval.
 */
#include "frontend/ads_show_at_start.h"

#include "frontend/ads_manager.h"

namespace kerb {

void AdsShowAtStart::OnStart() {
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowAds();
}

}  // namespace kerb
