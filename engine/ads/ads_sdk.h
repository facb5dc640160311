#pragma once
// The advertising SDK as the game sees it: two ad networks behind abstract interfaces, so
// that a device build can put a real SDK behind them while headless play and tests use
// FakeAds (engine/ads/fake_ads.h).
//
// Threading: every callback and event reaches the game on the logic thread. A network may
// answer later than the call that asked (a load finishes some frames after it was asked
// for); such answers are held until Dispatch(), which the owner of the listeners calls once
// per frame. A wrapper around a real SDK queues its thread's callbacks for Dispatch().
#include <memory>
#include <string>
#include <string_view>

namespace kerb::ads {

// --- PlacementNet: named placements, loaded before they are shown -----------------------

enum class PlacementNetInitializationError {
    Unknown,
    InternalError,
    InvalidArgument,
    AdBlockerDetected
};
enum class PlacementNetLoadError {
    Unknown,
    InitializeFailed,
    InternalError,
    InvalidArgument,
    NoFill,
    Timeout
};
enum class PlacementNetShowError {
    Unknown,
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    NoConnection,
    AlreadyShowing,
    InternalError,
};
enum class PlacementNetShowCompletionState { Skipped, Completed, Unknown };

// The names used in log lines.
std::string_view ToString(PlacementNetInitializationError e);
std::string_view ToString(PlacementNetLoadError e);
std::string_view ToString(PlacementNetShowError e);
std::string_view ToString(PlacementNetShowCompletionState s);

class PlacementNetInitializationListener {
  public:
    virtual ~PlacementNetInitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(PlacementNetInitializationError error,
                                        const std::string& message) = 0;
};

class PlacementNetLoadListener {
  public:
    virtual ~PlacementNetLoadListener() = default;
    virtual void OnPlacementNetAdLoaded(const std::string& placementId) = 0;
    virtual void OnPlacementNetFailedToLoad(const std::string& placementId,
                                            PlacementNetLoadError error,
                                            const std::string& message) = 0;
};

class PlacementNetShowListener {
  public:
    virtual ~PlacementNetShowListener() = default;
    virtual void OnPlacementNetShowFailure(const std::string& placementId,
                                           PlacementNetShowError error,
                                           const std::string& message) = 0;
    virtual void OnPlacementNetShowStart(const std::string& placementId) = 0;
    virtual void OnPlacementNetShowClick(const std::string& placementId) = 0;
    virtual void OnPlacementNetShowComplete(const std::string& placementId,
                                            PlacementNetShowCompletionState state) = 0;
};

class PlacementNet {
  public:
    virtual ~PlacementNet() = default;
    virtual void Initialize(const std::string& gameId, bool testMode,
                            PlacementNetInitializationListener* listener) = 0;
    virtual void Load(const std::string& placementId, PlacementNetLoadListener* listener) = 0;
    virtual void Show(const std::string& placementId, PlacementNetShowListener* listener) = 0;
    // A listener that goes away first; nothing is delivered to it afterwards.
    virtual void Forget(const void* listener) = 0;
    virtual void Dispatch() {}
};

// --- LocationNet: ads cached at a location, with SDK-wide events -------------------------

inline constexpr std::string_view kDefaultLocation = "Default";

class LocationNetListener {
  public:
    virtual ~LocationNetListener() = default;
    virtual void didInitialize(bool ok) = 0;
    virtual void didDismissInterstitial(const std::string& location) = 0;
    virtual void didDismissRewardedVideo(const std::string& location) = 0;
    virtual void didCompleteRewardedVideo(const std::string& location, int reward) = 0;
};

class LocationNet {
  public:
    virtual ~LocationNet() = default;
    virtual void CacheInterstitial(const std::string& location) = 0;
    virtual bool HasInterstitial(const std::string& location) = 0;
    virtual void ShowInterstitial(const std::string& location) = 0;
    virtual void CacheRewardedVideo(const std::string& location) = 0;
    virtual bool HasRewardedVideo(const std::string& location) = 0;
    virtual void ShowRewardedVideo(const std::string& location) = 0;
    virtual void Subscribe(LocationNetListener* listener) = 0;
    virtual void Unsubscribe(LocationNetListener* listener) = 0;
    virtual void Dispatch() {}
};

// The world's SDK (world.Service<AdsSdk>()): the fake until a platform installs its own.
class FakeAds;

class AdsSdk {
  public:
    AdsSdk();
    ~AdsSdk();

    PlacementNet& placementNet() { return *placementNet_; }
    LocationNet& locationNet() { return *locationNet_; }
    // Puts real networks in place of the fake (both at once, before the first request).
    void Install(std::shared_ptr<PlacementNet> placementNet,
                 std::shared_ptr<LocationNet> locationNet);
    // The fake serving both networks; nullptr once real networks are installed.
    FakeAds* fake() { return fake_.get(); }
    // Delivers held callbacks of both networks (once per frame, on the logic thread).
    void Dispatch();

  private:
    std::shared_ptr<FakeAds> fake_;
    std::shared_ptr<PlacementNet> placementNet_;
    std::shared_ptr<LocationNet> locationNet_;
    bool oneObject_ = true;  // both networks are one object: its answers go out once
};

}  // namespace kerb::ads
