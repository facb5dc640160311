/*
 * Stands in for two ad networks by recording requests and answering them without any real network.
 * In the automatic modes a request queues closures that Dispatch later runs in order; in scripted
 * mode it is only recorded, and the test triggers the callbacks directly. PlacementNet answers go
 * to the one listener registered for a placement id, while LocationNet events go to whoever is
 * subscribed at delivery. Both networks share the queue, the mode and the alternating turn.
 * Listeners are held as raw pointers, so they must be withdrawn with Forget or Unsubscribe before
 * they are destroyed.
 */
#include "engine/ads/fake_ads.h"

#include <algorithm>

namespace kerb::ads {

std::string_view ToString(FakeAdsMode mode) {
    switch (mode) {
        case FakeAdsMode::AlwaysReady:
            return "always";
        case FakeAdsMode::NeverReady:
            return "never";
        case FakeAdsMode::Alternating:
            return "alternating";
        case FakeAdsMode::Scripted:
            return "scripted";
    }
    return "?";
}

// Accepts exactly what ToString prints for the four modes, plus the enumerator names. Matching is
// case-sensitive, and other text, including ToString's "?", gives nullopt.
std::optional<FakeAdsMode> ParseFakeAdsMode(std::string_view text) {
    if (text == "always" || text == "AlwaysReady") return FakeAdsMode::AlwaysReady;
    if (text == "never" || text == "NeverReady") return FakeAdsMode::NeverReady;
    if (text == "alternating" || text == "Alternating") return FakeAdsMode::Alternating;
    if (text == "scripted" || text == "Scripted") return FakeAdsMode::Scripted;
    return std::nullopt;
}

bool FakeAds::Serves() {
    switch (mode_) {
        case FakeAdsMode::AlwaysReady:
            return true;
        case FakeAdsMode::NeverReady:
            return false;
        case FakeAdsMode::Alternating:
            // The flag starts false and flips before it is returned, so results run true, false,
            // true. Each call uses up a turn, so ask once per request; PlacementNet loads and both
            // LocationNet caches draw on the same sequence.
            alternate_ = !alternate_;
            return alternate_;
        case FakeAdsMode::Scripted:
            return false;
    }
    return false;
}

void FakeAds::Hold(const void* listener, std::function<void()> deliver) {
    queue_.push_back({listener, std::move(deliver)});
}

// The null tag marks an event for subscribers in general. They are looked up when the event runs,
// so one who joins before the next Dispatch hears it too.
void FakeAds::HoldEvent(std::function<void(LocationNetListener&)> event) {
    queue_.push_back({nullptr, [this, event = std::move(event)] { ToSubscribers(event); }});
}

void FakeAds::ToSubscribers(const std::function<void(LocationNetListener&)>& event) {
    // A handler may unsubscribe (or subscribe) while the event is delivered.
    auto listeners = subscribers_;
    // Looping over the copy stays valid when a handler changes subscribers_, and the lookup in the
    // live list skips those already gone. With A and B subscribed, if A's handler removes B and
    // adds C, neither B nor C gets this event.
    for (auto* l : listeners)
        if (std::find(subscribers_.begin(), subscribers_.end(), l) != subscribers_.end()) event(*l);
}

void FakeAds::Dispatch() {
    // Answers made while delivering wait for the next frame, as a real network's would.
    size_t n = queue_.size();
    // A delivered answer may call Forget and shrink the queue below n, hence the emptiness check.
    // The answer is moved out and popped before it runs, so a handler can change the queue without
    // destroying the closure being executed.
    for (size_t i = 0; i < n && !queue_.empty(); ++i) {
        Answer a = std::move(queue_.front());
        queue_.pop_front();
        a.deliver();
    }
}

void FakeAds::Forget(const void* listener) {
    // Queued LocationNet events carry a null listener, so a null argument would otherwise match
    // and drop them all.
    if (!listener) return;
    if (initListener_ == listener) initListener_ = nullptr;
    std::erase_if(loadListeners_, [&](auto& e) { return e.second == listener; });
    std::erase_if(showListeners_, [&](auto& e) { return e.second == listener; });
    std::erase_if(queue_, [&](const Answer& a) { return a.listener == listener; });
}

PlacementNetLoadListener* FakeAds::LoadListenerOf(const std::string& id) const {
    for (auto it = loadListeners_.rbegin(); it != loadListeners_.rend(); ++it)
        if (it->first == id) return it->second;
    return nullptr;
}

PlacementNetShowListener* FakeAds::ShowListenerOf(const std::string& id) const {
    for (auto it = showListeners_.rbegin(); it != showListeners_.rend(); ++it)
        if (it->first == id) return it->second;
    return nullptr;
}

// --- PlacementNet ------------------------------------------------------------------------

void FakeAds::Initialize(const std::string& id, bool test,
                         PlacementNetInitializationListener* listener) {
    ++initializeCalls;
    gameId = id;
    testMode = test;
    initListener_ = listener;
    if (!automatic() || !listener) return;
    // The flag is set when the answer is delivered, not here, so an automatic Load made before
    // that Dispatch is answered with InitializeFailed.
    Hold(listener, [this, listener] {
        initialized_ = true;
        listener->OnInitializationComplete();
    });
}

void FakeAds::Load(const std::string& id, PlacementNetLoadListener* listener) {
    loads.push_back(id);
    // Dropping the earlier entry keeps at most one listener per placement. A load with a null
    // listener therefore leaves none, and FinishLoad or FailLoad for that id then does nothing.
    std::erase_if(loadListeners_, [&](auto& e) { return e.first == id; });
    if (listener) loadListeners_.emplace_back(id, listener);
    if (!automatic() || !listener) return;
    if (!initialized_) {
        Hold(listener, [listener, id] {
            listener->OnPlacementNetFailedToLoad(id, PlacementNetLoadError::InitializeFailed,
                                                 "PlacementNet is not initialized");
        });
    } else if (Serves()) {
        loaded_.insert(id);
        Hold(listener, [listener, id] { listener->OnPlacementNetAdLoaded(id); });
    } else {
        Hold(listener, [listener, id] {
            listener->OnPlacementNetFailedToLoad(id, PlacementNetLoadError::NoFill,
                                                 "No fill for placement " + id);
        });
    }
}

void FakeAds::Show(const std::string& id, PlacementNetShowListener* listener) {
    shows.push_back(id);
    std::erase_if(showListeners_, [&](auto& e) { return e.first == id; });
    if (listener) showListeners_.emplace_back(id, listener);
    if (!automatic() || !listener) return;
    // erase tests and consumes the ad in one step: it returns 1 for a loaded placement and 0
    // otherwise, so a second show without a new load gets NotReady. Start and completion are
    // queued separately, so a listener that calls Forget on itself at the start never receives the
    // completion.
    if (loaded_.erase(id)) {
        Hold(listener, [listener, id] { listener->OnPlacementNetShowStart(id); });
        Hold(listener, [listener, id] {
            listener->OnPlacementNetShowComplete(id, PlacementNetShowCompletionState::Completed);
        });
    } else {
        Hold(listener, [listener, id] {
            listener->OnPlacementNetShowFailure(id, PlacementNetShowError::NotReady,
                                                "Placement " + id + " is not ready");
        });
    }
}

void FakeAds::CompleteInitialization() {
    // Set before the callback, and even without a listener, so a Load made from inside the handler
    // already sees the network as initialized.
    initialized_ = true;
    if (initListener_) initListener_->OnInitializationComplete();
}

void FakeAds::FailInitialization(PlacementNetInitializationError error,
                                 const std::string& message) {
    if (initListener_) initListener_->OnInitializationFailed(error, message);
}

void FakeAds::FinishLoad(const std::string& id) {
    if (auto* l = LoadListenerOf(id)) {
        loaded_.insert(id);
        l->OnPlacementNetAdLoaded(id);
    }
}

void FakeAds::FailLoad(const std::string& id, PlacementNetLoadError error,
                       const std::string& message) {
    if (auto* l = LoadListenerOf(id)) l->OnPlacementNetFailedToLoad(id, error, message);
}

// Each step looks the listener up afresh, so if the start handler forgets it, the completion
// reaches nobody.
void FakeAds::FinishShow(const std::string& id, PlacementNetShowCompletionState state) {
    StartShow(id);
    CompleteShow(id, state);
}

void FakeAds::StartShow(const std::string& id) {
    if (auto* l = ShowListenerOf(id)) l->OnPlacementNetShowStart(id);
}

void FakeAds::ClickShow(const std::string& id) {
    if (auto* l = ShowListenerOf(id)) l->OnPlacementNetShowClick(id);
}

void FakeAds::CompleteShow(const std::string& id, PlacementNetShowCompletionState state) {
    // A scripted Show leaves loaded_ alone, so the ad is used up here, whether or not a listener
    // remains.
    loaded_.erase(id);
    if (auto* l = ShowListenerOf(id)) l->OnPlacementNetShowComplete(id, state);
}

void FakeAds::FailShow(const std::string& id, PlacementNetShowError error,
                       const std::string& message) {
    if (auto* l = ShowListenerOf(id)) l->OnPlacementNetShowFailure(id, error, message);
}

// --- LocationNet -------------------------------------------------------------------------

void FakeAds::CacheInterstitial(const std::string& location) {
    ++interstitialCaches;
    locations.push_back(location);
    if (!automatic()) return;
    // The ad arrives a frame later, like a real download.
    if (Serves()) Hold(this, [this] { interstitialCached_ = true; });
}

bool FakeAds::HasInterstitial(const std::string& location) {
    locations.push_back(location);
    return interstitialCached_;
}

void FakeAds::ShowInterstitial(const std::string& location) {
    ++interstitialShows;
    locations.push_back(location);
    if (!interstitialCached_) return;  // a real network shows nothing either
    // Cleared before the mode is checked, so a scripted show uses up the ad too; its dismissal
    // then comes from FireDismissInterstitial.
    interstitialCached_ = false;
    if (automatic())
        HoldEvent([location](LocationNetListener& l) { l.didDismissInterstitial(location); });
}

void FakeAds::CacheRewardedVideo(const std::string& location) {
    ++rewardedCaches;
    locations.push_back(location);
    if (!automatic()) return;
    if (Serves()) Hold(this, [this] { rewardedCached_ = true; });
}

bool FakeAds::HasRewardedVideo(const std::string& location) {
    locations.push_back(location);
    return rewardedCached_;
}

void FakeAds::ShowRewardedVideo(const std::string& location) {
    ++rewardedShows;
    locations.push_back(location);
    if (!rewardedCached_) return;
    rewardedCached_ = false;
    if (!automatic()) return;
    // Copied now, so changing locationNetReward before the next Dispatch does not alter this
    // video's reward. Completion is queued ahead of dismissal, and subscribers hear them in that
    // order.
    int reward = locationNetReward;
    HoldEvent([location, reward](LocationNetListener& l) {
        l.didCompleteRewardedVideo(location, reward);
    });
    HoldEvent([location](LocationNetListener& l) { l.didDismissRewardedVideo(location); });
}

void FakeAds::Subscribe(LocationNetListener* listener) {
    if (!listener ||
        std::find(subscribers_.begin(), subscribers_.end(), listener) != subscribers_.end())
        return;
    subscribers_.push_back(listener);
    // The network starts with its first subscriber and says so once.
    if (automatic() && !locationStarted_) {
        // FireInitialize sets the same flag, so after it has run no automatic announcement is
        // queued here.
        locationStarted_ = true;
        HoldEvent([](LocationNetListener& l) { l.didInitialize(true); });
    }
}

void FakeAds::Unsubscribe(LocationNetListener* listener) {
    std::erase(subscribers_, listener);
}

void FakeAds::FireInitialize(bool ok) {
    locationStarted_ = true;
    ToSubscribers([ok](LocationNetListener& l) { l.didInitialize(ok); });
}

void FakeAds::FireDismissInterstitial() {
    // Capturing this local by reference works because ToSubscribers finishes before returning;
    // events passed to HoldEvent outlive the call and must capture by value.
    std::string loc(kDefaultLocation);
    ToSubscribers([&](LocationNetListener& l) { l.didDismissInterstitial(loc); });
}

void FakeAds::FireDismissRewardedVideo() {
    std::string loc(kDefaultLocation);
    ToSubscribers([&](LocationNetListener& l) { l.didDismissRewardedVideo(loc); });
}

void FakeAds::FireCompleteRewardedVideo(int reward) {
    std::string loc(kDefaultLocation);
    ToSubscribers([&](LocationNetListener& l) { l.didCompleteRewardedVideo(loc, reward); });
}

}  // namespace kerb::ads
