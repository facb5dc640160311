/*
 * Holds the two ad networks the game talks to and names their error codes for the log. Both
 * networks start as one shared FakeAds; Install may swap in a real pair, and Dispatch, called once
 * per frame, passes the call on to whichever networks are in place.
 */
#include "engine/ads/ads_sdk.h"

#include "engine/ads/fake_ads.h"

namespace kerb::ads {

// None of these switches has a default, so a compiler can warn when an enumerator is added without
// a name; the return after the switch covers values outside the enum. The views point at string
// literals and stay valid for the whole run.
std::string_view ToString(PlacementNetInitializationError e) {
    switch (e) {
        case PlacementNetInitializationError::Unknown:
            return "Unknown";
        case PlacementNetInitializationError::InternalError:
            return "InternalError";
        case PlacementNetInitializationError::InvalidArgument:
            return "InvalidArgument";
        case PlacementNetInitializationError::AdBlockerDetected:
            return "AdBlockerDetected";
    }
    return "Unknown";
}

std::string_view ToString(PlacementNetLoadError e) {
    switch (e) {
        case PlacementNetLoadError::Unknown:
            return "Unknown";
        case PlacementNetLoadError::InitializeFailed:
            return "InitializeFailed";
        case PlacementNetLoadError::InternalError:
            return "InternalError";
        case PlacementNetLoadError::InvalidArgument:
            return "InvalidArgument";
        case PlacementNetLoadError::NoFill:
            return "NoFill";
        case PlacementNetLoadError::Timeout:
            return "Timeout";
    }
    return "Unknown";
}

std::string_view ToString(PlacementNetShowError e) {
    switch (e) {
        case PlacementNetShowError::Unknown:
            return "Unknown";
        case PlacementNetShowError::NotInitialized:
            return "NotInitialized";
        case PlacementNetShowError::NotReady:
            return "NotReady";
        case PlacementNetShowError::VideoPlayerError:
            return "VideoPlayerError";
        case PlacementNetShowError::InvalidArgument:
            return "InvalidArgument";
        case PlacementNetShowError::NoConnection:
            return "NoConnection";
        case PlacementNetShowError::AlreadyShowing:
            return "AlreadyShowing";
        case PlacementNetShowError::InternalError:
            return "InternalError";
    }
    return "Unknown";
}

std::string_view ToString(PlacementNetShowCompletionState s) {
    switch (s) {
        case PlacementNetShowCompletionState::Skipped:
            return "Skipped";
        case PlacementNetShowCompletionState::Completed:
            return "Completed";
        case PlacementNetShowCompletionState::Unknown:
            return "Unknown";
    }
    return "Unknown";
}

// Both network pointers copy fake_, which works because fake_ is declared before them.
AdsSdk::AdsSdk() : fake_(std::make_shared<FakeAds>()), placementNet_(fake_), locationNet_(fake_) {}

AdsSdk::~AdsSdk() = default;

// Takes both networks or neither: one null pointer leaves the current pair as it was. One object
// may serve as both, and the cast below finds that out; a location network that is not also a
// PlacementNet casts to null, which cannot equal the non-null placementNet_.
void AdsSdk::Install(std::shared_ptr<PlacementNet> placementNet,
                     std::shared_ptr<LocationNet> locationNet) {
    if (!placementNet || !locationNet) return;  // keep the fake rather than serve nothing
    placementNet_ = std::move(placementNet);
    locationNet_ = std::move(locationNet);
    // Asked once here: the cross cast is dear for a question of every frame.
    oneObject_ = dynamic_cast<PlacementNet*>(locationNet_.get()) == placementNet_.get();
    // The assignments above gave up the other two shares, so this drops the last one held here,
    // and fake() returns nullptr from now on.
    fake_.reset();
}

void AdsSdk::Dispatch() {
    placementNet_->Dispatch();
    if (!oneObject_) locationNet_->Dispatch();
}

}  // namespace kerb::ads
