#pragma once
// Both ad networks, faked for headless play and tests.
//
// Automatic modes answer every request by themselves; the answers are held and delivered
// by the next Dispatch() (the front's next frame), as a real network answers later:
//   AlwaysReady  every load and cache succeeds, every show completes;
//   NeverReady   every load fails with NoFill, nothing is ever cached;
//   Alternating  loads and caches succeed and fail by turns (first one succeeds).
// Scripted mode answers nothing: the test reads what was asked and delivers each answer
// itself with the methods below, which call the listeners at once.
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/ads_sdk.h"

namespace kerb::ads {

enum class FakeAdsMode { AlwaysReady, NeverReady, Alternating, Scripted };

std::string_view ToString(FakeAdsMode mode);
// "always", "never", "alternating", "scripted" (or the enumerator names).
std::optional<FakeAdsMode> ParseFakeAdsMode(std::string_view text);

class FakeAds : public PlacementNet, public LocationNet {
  public:
    explicit FakeAds(FakeAdsMode mode = FakeAdsMode::AlwaysReady) : mode_(mode) {}

    void SetMode(FakeAdsMode mode) { mode_ = mode; }
    FakeAdsMode mode() const { return mode_; }

    // --- PlacementNet --------------------------------------------------------------------
    void Initialize(const std::string& gameId, bool testMode,
                    PlacementNetInitializationListener* listener) override;
    void Load(const std::string& placementId, PlacementNetLoadListener* listener) override;
    void Show(const std::string& placementId, PlacementNetShowListener* listener) override;
    void Forget(const void* listener) override;

    // --- LocationNet ---------------------------------------------------------------------
    void CacheInterstitial(const std::string& location) override;
    bool HasInterstitial(const std::string& location) override;
    void ShowInterstitial(const std::string& location) override;
    void CacheRewardedVideo(const std::string& location) override;
    bool HasRewardedVideo(const std::string& location) override;
    void ShowRewardedVideo(const std::string& location) override;
    void Subscribe(LocationNetListener* listener) override;
    void Unsubscribe(LocationNetListener* listener) override;

    // Delivers the answers held since the last call (both networks).
    void Dispatch() override;
    size_t pendingAnswers() const { return queue_.size(); }

    // --- what the game asked for ---------------------------------------------------------
    int initializeCalls = 0;
    std::string gameId;
    bool testMode = false;
    std::vector<std::string> loads;  // placement ids, in order
    std::vector<std::string> shows;
    int interstitialCaches = 0, rewardedCaches = 0;  // cache requests
    int interstitialShows = 0, rewardedShows = 0;
    std::vector<std::string> locations;  // every location LocationNet was asked about

    // --- scripted answers (delivered at once, any mode) ----------------------------------
    void CompleteInitialization();
    void FailInitialization(PlacementNetInitializationError error, const std::string& message);
    // To the listener of the latest load of that placement; no-op when it was never asked.
    void FinishLoad(const std::string& placementId);
    void FailLoad(const std::string& placementId, PlacementNetLoadError error,
                  const std::string& message);
    // Start, then complete, to the listener of the latest show of that placement.
    void FinishShow(const std::string& placementId, PlacementNetShowCompletionState state);
    void StartShow(const std::string& placementId);
    void ClickShow(const std::string& placementId);
    void CompleteShow(const std::string& placementId, PlacementNetShowCompletionState state);
    void FailShow(const std::string& placementId, PlacementNetShowError error,
                  const std::string& message);

    void SetInterstitialCached(bool cached) { interstitialCached_ = cached; }
    void SetRewardedVideoCached(bool cached) { rewardedCached_ = cached; }
    void FireInitialize(bool ok);
    void FireDismissInterstitial();
    void FireDismissRewardedVideo();
    void FireCompleteRewardedVideo(int reward);

    // Rewarded amount the automatic modes report with a completed LocationNet video.
    int locationNetReward = 10;

  private:
    struct Answer {
        const void* listener;  // nullptr: every LocationNet subscriber
        std::function<void()> deliver;
    };
    bool automatic() const { return mode_ != FakeAdsMode::Scripted; }
    bool Serves();  // the automatic answer to a load or cache request
    void Hold(const void* listener, std::function<void()> deliver);
    void HoldEvent(std::function<void(LocationNetListener&)> event);
    void ToSubscribers(const std::function<void(LocationNetListener&)>& event);
    PlacementNetLoadListener* LoadListenerOf(const std::string& id) const;
    PlacementNetShowListener* ShowListenerOf(const std::string& id) const;

    FakeAdsMode mode_;
    bool alternate_ = false;
    bool initialized_ = false;
    bool locationStarted_ = false;
    bool interstitialCached_ = false, rewardedCached_ = false;
    PlacementNetInitializationListener* initListener_ = nullptr;
    std::vector<std::pair<std::string, PlacementNetLoadListener*>> loadListeners_;
    std::vector<std::pair<std::string, PlacementNetShowListener*>> showListeners_;
    std::set<std::string> loaded_;
    std::vector<LocationNetListener*> subscribers_;
    std::deque<Answer> queue_;
};

}  // namespace kerb::ads
