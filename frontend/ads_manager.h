#pragma once
// The game's one advertising front: interstitials at most once per interval and rewarded
// videos, alternating between the SDK's two networks with fallback. Lives for the whole
// run; callers reach it through AdsManager::Instance(), which is null until one exists.
#include <string>

#include "engine/ads/ads_sdk.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

// Pays a completed rewarded video: the showroom's hub (GarageController2, garage/), found on
// the object tagged "MAIN". Elsewhere a watched video earns nothing.
class RewardedVideoPayer : public Component {
  public:
    virtual void FreeCoinsReward() = 0;
};

enum class Market { GooglePlay = 0, Amazon = 1, AppStore = 2 };
enum class Ads { PlacementNet = 0, ThirdNet = 1, LocationNet = 2 };

class AdsManager : public Component,
                   public ads::PlacementNetInitializationListener,
                   public ads::PlacementNetLoadListener,
                   public ads::PlacementNetShowListener,
                   public ads::LocationNetListener {
  public:
    // The live front of the running world, or nullptr.
    static AdsManager* Instance();

    Market market = Market::GooglePlay;
    std::string placementNetId;
    std::string placementNetZoneV4VC = "rewardedVideo";
    std::string placementNetDefaultZone = "video";
    float delayBetweenAds = 0;
    Ads curAdsId = Ads::PlacementNet;
    Ads curAdsV4VCId = Ads::PlacementNet;
    float timeToShowAdsDelay = 0;
    bool placementNetZoneIsReady = false;
    bool placementNetZoneV4VCIsReady = false;

    AdsManager() = default;
    AdsManager(const AdsManager& other);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // Interstitial, unless the interval is still running.
    void ShowAds();
    // Rewarded video; true when one is being shown.
    bool ShowAdsReward();

    bool MarketUsingPlacementNet() const;
    bool ShowPlacementNet();
    bool ShowLocationNet();
    bool ShowThirdNet();
    bool ShowPlacementNetReward();
    bool ShowLocationNetReward();
    bool ShowThirdNetReward();
    // Pays the free coins of the current scene's showroom hub, when there is one.
    void RewardUser();

    // PlacementNet listener
    void OnInitializationComplete() override;
    void OnInitializationFailed(ads::PlacementNetInitializationError error,
                                const std::string& message) override;
    void OnPlacementNetAdLoaded(const std::string& placementId) override;
    void OnPlacementNetFailedToLoad(const std::string& placementId,
                                    ads::PlacementNetLoadError error,
                                    const std::string& message) override;
    void OnPlacementNetShowFailure(const std::string& placementId, ads::PlacementNetShowError error,
                                   const std::string& message) override;
    void OnPlacementNetShowStart(const std::string& placementId) override;
    void OnPlacementNetShowClick(const std::string& placementId) override;
    void OnPlacementNetShowComplete(const std::string& placementId,
                                    ads::PlacementNetShowCompletionState state) override;

    // LocationNet events
    void didInitialize(bool ok) override;
    void didDismissInterstitial(const std::string& location) override;
    void didDismissRewardedVideo(const std::string& location) override;
    void didCompleteRewardedVideo(const std::string& location, int reward) override;

  private:
    ads::AdsSdk& sdk();
    bool duplicate_ = false;   // a later front, removing itself
    bool subscribed_ = false;  // to LocationNet's events

    KERB_DECLARE(AdsManager,
                 KERB_FIELDS(market, placementNetId, placementNetZoneV4VC, placementNetDefaultZone,
                             delayBetweenAds),
                 KERB_STATE(curAdsId, curAdsV4VCId, timeToShowAdsDelay, placementNetZoneIsReady,
                            placementNetZoneV4VCIsReady),
                 KERB_OPS(ShowAds, ShowAdsReward, MarketUsingPlacementNet, ShowPlacementNet,
                          ShowLocationNet, ShowThirdNet, ShowPlacementNetReward,
                          ShowLocationNetReward, ShowThirdNetReward, RewardUser,
                          OnInitializationComplete, OnPlacementNetAdLoaded, OnPlacementNetShowStart,
                          OnPlacementNetShowClick, didInitialize, didDismissInterstitial,
                          didDismissRewardedVideo))
};

}  // namespace kerb
