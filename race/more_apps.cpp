/*
 * Start and click make the same request to the shared AdsManager, and skip it when there is no
 * instance.
 */
#include "race/more_apps.h"

#include "frontend/ads_manager.h"

namespace kerb {

void MoreApps::OnStart() {
    Button1::OnStart();
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowAds();
}

void MoreApps::ButtonClick() {
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowAds();
}

}  // namespace kerb
