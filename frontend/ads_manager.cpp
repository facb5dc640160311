/*
 * Chooses between two ad networks for interstitials and rewarded videos, and turns their callbacks
 * into state for the next choice. A show method either plays an ad and passes the next turn to the
 * other network, or requests a load and returns false, so that ShowAds and ShowAdsReward fall
 * through to the second network. OnUpdate runs the interval timer and calls Dispatch, which
 * delivers the SDK's answers; those raise or clear the ready flags, request reloads and pay
 * rewards. OnCreate settles which instance serves, and duplicate_ then keeps a later one away from
 * the SDK.
 */
#include "frontend/ads_manager.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace kerb {

namespace {
// The live front: its handle resolves in the front's own world and reads empty once the
// front or its world is gone.
Ref<AdsManager> gInstance;

const std::string& DefaultLocation() {
    static const std::string location(ads::kDefaultLocation);
    return location;
}
}  // namespace

AdsManager* AdsManager::Instance() {
    return gInstance.get();
}

// duplicate_ and subscribed_ are left out and start false: a copy has subscribed to nothing, and
// an inherited subscribed_ would make its OnEnable skip the subscription.
AdsManager::AdsManager(const AdsManager& other)
    : Component(other),
      market(other.market),
      placementNetId(other.placementNetId),
      placementNetZoneV4VC(other.placementNetZoneV4VC),
      placementNetDefaultZone(other.placementNetDefaultZone),
      delayBetweenAds(other.delayBetweenAds),
      curAdsId(other.curAdsId),
      curAdsV4VCId(other.curAdsV4VCId),
      timeToShowAdsDelay(other.timeToShowAdsDelay),
      placementNetZoneIsReady(other.placementNetZoneIsReady),
      placementNetZoneV4VCIsReady(other.placementNetZoneV4VCIsReady) {}

ads::AdsSdk& AdsManager::sdk() {
    return world().Service<ads::AdsSdk>();
}

// --- lifecycle ---------------------------------------------------------------------------

void AdsManager::OnCreate() {
    if (AdsManager* first = Instance(); first && first != this) {
        // The first front keeps serving; this one goes with its object, which is switched
        // off now so that nothing on it runs until the end-of-frame destroy.
        duplicate_ = true;
        world().Destroy(&gameObject());
        gameObject().SetActive(false);
        return;
    }
    // Only the first front gets here; if it went with its scene, the timer, the turns and the
    // ready flags would be lost.
    gameObject().SurviveSceneLoads();
    gInstance = this;
}

void AdsManager::OnEnable() {
    // The subscribed_ check keeps a repeated enable from subscribing twice.
    if (duplicate_ || subscribed_) return;
    sdk().locationNet().Subscribe(this);
    subscribed_ = true;
}

void AdsManager::OnDisable() {
    if (!subscribed_) return;
    sdk().locationNet().Unsubscribe(this);
    subscribed_ = false;
}

void AdsManager::OnStart() {
    if (duplicate_) return;
    if (MarketUsingPlacementNet()) sdk().placementNet().Initialize(placementNetId, false, this);
    // The first interstitial waits half an interval: with delayBetweenAds at 60, ShowAds does
    // nothing for the first 30 s.
    timeToShowAdsDelay = delayBetweenAds * 0.5f;
}

void AdsManager::OnUpdate() {
    if (duplicate_) return;
    if (timeToShowAdsDelay > 0) {
        timeToShowAdsDelay -= world().deltaTime();
        if (timeToShowAdsDelay < 0) timeToShowAdsDelay = 0;
    }
    // The SDK's answers reach the game here, on the logic thread, once a frame.
    sdk().Dispatch();
}

void AdsManager::OnDestroy() {
    // A duplicate is destroyed while the first front still serves, so the handle is cleared only
    // by its owner.
    if (Instance() == this) gInstance = nullptr;
    if (duplicate_) return;
    auto& sdk = this->sdk();
    if (subscribed_) sdk.locationNet().Unsubscribe(this);
    subscribed_ = false;
    auto& net = sdk.placementNet();
    // Each listener interface is a separate base of this object, so each is withdrawn through its
    // own cast; the network must not be left calling a destroyed object.
    net.Forget(static_cast<ads::PlacementNetInitializationListener*>(this));
    net.Forget(static_cast<ads::PlacementNetLoadListener*>(this));
    net.Forget(static_cast<ads::PlacementNetShowListener*>(this));
}

// --- requests ----------------------------------------------------------------------------

bool AdsManager::MarketUsingPlacementNet() const {
    return market == Market::GooglePlay || market == Market::AppStore;
}

void AdsManager::ShowAds() {
    if (timeToShowAdsDelay > 0) return;
    // The || stops at the first network that shows. With the turn at PlacementNet and nothing
    // loaded there, that call requests a load and LocationNet is tried at once.
    bool shown = curAdsId == Ads::PlacementNet ? (ShowPlacementNet() || ShowLocationNet())
                                               : (ShowLocationNet() || ShowPlacementNet());
    if (!shown) Log::Info("Fail");
}

// Rewarded videos keep their own turn in curAdsV4VCId and ignore the interstitial interval.
bool AdsManager::ShowAdsReward() {
    bool shown = curAdsV4VCId == Ads::PlacementNet
                     ? (ShowPlacementNetReward() || ShowLocationNetReward())
                     : (ShowLocationNetReward() || ShowPlacementNetReward());
    if (!shown) Log::Info("Fail");
    return shown;
}

bool AdsManager::ShowPlacementNet() {
    auto& net = sdk().placementNet();
    if (MarketUsingPlacementNet() && placementNetZoneIsReady) {
        net.Show(placementNetDefaultZone, this);
        // The turn and the timer move only when an ad is handed to the network, so an attempt that
        // finds nothing ready costs no waiting time.
        curAdsId = Ads::LocationNet;
        timeToShowAdsDelay = delayBetweenAds;
        return true;
    }
    net.Load(placementNetDefaultZone, this);
    return false;
}

bool AdsManager::ShowLocationNet() {
    auto& net = sdk().locationNet();
    if (net.HasInterstitial(DefaultLocation())) {
        net.ShowInterstitial(DefaultLocation());
        curAdsId = Ads::PlacementNet;
        timeToShowAdsDelay = delayBetweenAds;
        return true;
    }
    // Nothing is cached yet: ask now so that a later attempt can find one.
    net.CacheInterstitial(DefaultLocation());
    return false;
}

bool AdsManager::ShowThirdNet() {
    return false;
}

bool AdsManager::ShowPlacementNetReward() {
    auto& net = sdk().placementNet();
    if (MarketUsingPlacementNet() && placementNetZoneV4VCIsReady) {
        net.Show(placementNetZoneV4VC, this);
        // The interval timer is left alone, so a rewarded video does not postpone the next
        // interstitial.
        curAdsV4VCId = Ads::LocationNet;
        return true;
    }
    net.Load(placementNetZoneV4VC, this);
    return false;
}

bool AdsManager::ShowLocationNetReward() {
    auto& net = sdk().locationNet();
    if (net.HasRewardedVideo(DefaultLocation())) {
        net.ShowRewardedVideo(DefaultLocation());
        curAdsV4VCId = Ads::PlacementNet;
        return true;
    }
    net.CacheRewardedVideo(DefaultLocation());
    return false;
}

bool AdsManager::ShowThirdNetReward() {
    return false;
}

// Completions from both networks end here. The hub is looked up at payment time, since this front
// outlives the scenes.
void AdsManager::RewardUser() {
    SceneObject* hub = world().FindWithTag("MAIN");
    RewardedVideoPayer* payer = hub ? hub->GetComponent<RewardedVideoPayer>() : nullptr;
    if (!payer) {
        Log::Info(hub ? fmt::format("No GarageController2 on \"{}\": rewarded video not paid",
                                    hub->Path())
                      : std::string("No object tagged MAIN: rewarded video not paid"));
        return;
    }
    payer->FreeCoinsReward();
}

// --- PlacementNet listener ---------------------------------------------------------------

void AdsManager::OnInitializationComplete() {
    Log::Info("Init Success");
    // Loads wait for initialization to finish; both placements are requested so that a first show
    // can find one ready.
    auto& net = sdk().placementNet();
    net.Load(placementNetDefaultZone, this);
    net.Load(placementNetZoneV4VC, this);
}

void AdsManager::OnInitializationFailed(ads::PlacementNetInitializationError error,
                                        const std::string& message) {
    Log::Info(fmt::format("Init Failed: [{}]: {}", ads::ToString(error), message));
}

void AdsManager::OnPlacementNetAdLoaded(const std::string& placementId) {
    Log::Info("Load Success: " + placementId);
    // An id that matches neither zone leaves both flags as they were.
    if (placementId == placementNetDefaultZone)
        placementNetZoneIsReady = true;
    else if (placementId == placementNetZoneV4VC)
        placementNetZoneV4VCIsReady = true;
}

void AdsManager::OnPlacementNetFailedToLoad(const std::string& placementId,
                                            ads::PlacementNetLoadError error,
                                            const std::string& message) {
    Log::Info(fmt::format("Load Failed: [{}:{}] {}", ads::ToString(error), placementId, message));
}

void AdsManager::OnPlacementNetShowFailure(const std::string& placementId,
                                           ads::PlacementNetShowError error,
                                           const std::string& message) {
    Log::Info(fmt::format("OnPlacementNetShowFailure: [{}]: {}", ads::ToString(error), message));
    // The placement did not play: it is no longer loaded, and a flag left up would make every
    // later attempt "show" it again. The next attempt asks for a new load.
    if (placementId == placementNetDefaultZone)
        placementNetZoneIsReady = false;
    else if (placementId == placementNetZoneV4VC)
        placementNetZoneV4VCIsReady = false;
}

void AdsManager::OnPlacementNetShowStart(const std::string& placementId) {
    Log::Info("OnPlacementNetShowStart: " + placementId);
}

void AdsManager::OnPlacementNetShowClick(const std::string& placementId) {
    Log::Info("OnPlacementNetShowClick: " + placementId);
}

void AdsManager::OnPlacementNetShowComplete(const std::string& placementId,
                                            ads::PlacementNetShowCompletionState state) {
    Log::Info(
        fmt::format("OnPlacementNetShowComplete: [{}]: {}", ads::ToString(state), placementId));
    if (placementId == placementNetDefaultZone) {
        // The shown ad is used up, so the flag stays down until the reload requested here is
        // answered.
        placementNetZoneIsReady = false;
        sdk().placementNet().Load(placementNetDefaultZone, this);
    } else if (placementId == placementNetZoneV4VC) {
        placementNetZoneV4VCIsReady = false;
        // Other completion states pay nothing, but the reload follows either way.
        if (state == ads::PlacementNetShowCompletionState::Completed) RewardUser();
        sdk().placementNet().Load(placementNetZoneV4VC, this);
    }
}

// --- LocationNet events ------------------------------------------------------------------

void AdsManager::didInitialize(bool) {
    auto& net = sdk().locationNet();
    net.CacheInterstitial(DefaultLocation());
    net.CacheRewardedVideo(DefaultLocation());
}

void AdsManager::didDismissInterstitial(const std::string&) {
    sdk().locationNet().CacheInterstitial(DefaultLocation());
}

void AdsManager::didDismissRewardedVideo(const std::string&) {
    sdk().locationNet().CacheRewardedVideo(DefaultLocation());
}

// Payment hangs on completion, while dismissal only refills the cache. The reward amount is not
// passed on: FreeCoinsReward takes none.
void AdsManager::didCompleteRewardedVideo(const std::string&, int) {
    RewardUser();
}

}  // namespace kerb
