// The advertising front over the fake networks: interval, alternation, fallback, rewards,
// the single instance across scene loads, and the SDK callbacks.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/fake_ads.h"
#include "engine/core/type_registry.h"
#include "frontend/ads_manager.h"
#include "frontend/ads_run_at_start.h"
#include "frontend/ads_show_at_start.h"
#include "tests/support/test_world.h"

namespace kerb {

// Stands in for the showroom hub, which lives in garage/.
struct ShowroomHub : RewardedVideoPayer {
    int rewards = 0;
    void FreeCoinsReward() override { ++rewards; }

    KERB_DECLARE(ShowroomHub, KERB_OPS(FreeCoinsReward))
};

namespace test {
namespace {

using ads::FakeAdsMode;
using ads::PlacementNetShowCompletionState;

class AdsFront : public TestWorld {
  protected:
    ads::FakeAds& fake() { return *world.Service<ads::AdsSdk>().fake(); }

    AdsManager* MakeFront(float delay = 0, Market market = Market::GooglePlay,
                          FakeAdsMode mode = FakeAdsMode::Scripted, SceneObject* on = nullptr) {
        fake().SetMode(mode);
        auto* o = on ? on : Create("Ads");
        o->SetActive(false);
        auto* a = o->AddComponent<AdsManager>();
        a->market = market;
        a->placementNetId = "1234567";
        a->delayBetweenAds = delay;
        o->SetActive(true);
        Frames(1);  // start: initialise, first half interval
        return a;
    }
    // PlacementNet initialised and both placements loaded.
    void PlacementReady() {
        fake().CompleteInitialization();
        fake().FinishLoad("video");
        fake().FinishLoad("rewardedVideo");
    }
    ShowroomHub* MakeShowroomHub() {
        auto* hub = Create("Showroom");
        hub->SetTag("MAIN");
        return hub->AddComponent<ShowroomHub>();
    }
    int Count(const std::vector<std::string>& v, const std::string& s) {
        return int(std::count(v.begin(), v.end(), s));
    }
    int FailLines() {
        int n = 0;
        for (auto& l : Log::Lines())
            n += l.text == "Fail";
        return n;
    }
};

TEST_F(AdsFront, FirstInterstitialAfterHalfTheIntervalThenAfterEachShow) {
    auto* ads = MakeFront(10);
    PlacementReady();
    fake().SetInterstitialCached(true);
    EXPECT_FLOAT_EQ(ads->timeToShowAdsDelay, 5.0f - kFrame);

    Seconds(4.9f);
    ads->ShowAds();
    EXPECT_TRUE(fake().shows.empty());
    EXPECT_EQ(fake().interstitialShows, 0);
    EXPECT_EQ(FailLines(), 0);  // dropped silently

    Seconds(0.2f);
    ads->ShowAds();
    EXPECT_EQ(fake().shows, std::vector<std::string>{"video"});
    EXPECT_FLOAT_EQ(ads->timeToShowAdsDelay, 10.0f);

    // Frozen play stops the interval.
    world.SetTimeScale(0);
    Seconds(30);
    ads->ShowAds();
    EXPECT_EQ(fake().interstitialShows, 0);
    world.SetTimeScale(1);

    Seconds(9.9f);
    ads->ShowAds();
    EXPECT_EQ(fake().interstitialShows, 0);
    Seconds(0.2f);
    ads->ShowAds();
    EXPECT_EQ(fake().interstitialShows, 1);
}

// Whichever network served the interstitial, the next request (a mission end, a pause)
// waits out the whole interval again.
TEST_F(AdsFront, EveryNetworksInterstitialRestartsTheInterval) {
    auto* ads = MakeFront(10);
    PlacementReady();
    Seconds(5.1f);
    int shown = 0;
    auto Shows = [&] { return int(fake().shows.size()) + fake().interstitialShows; };
    for (Ads network : {Ads::PlacementNet, Ads::LocationNet, Ads::PlacementNet}) {
        SCOPED_TRACE(int(network));
        ASSERT_EQ(ads->curAdsId, network);
        fake().SetInterstitialCached(true);
        ads->ShowAds();
        ASSERT_EQ(Shows(), ++shown);
        ads->ShowAds();  // at once: still within the interval
        Seconds(9.9f);
        ads->ShowAds();
        EXPECT_EQ(Shows(), shown);
        Seconds(0.2f);
    }
}

TEST_F(AdsFront, InterstitialsAlternateAndFallBackToTheOtherNetwork) {
    auto* ads = MakeFront();
    PlacementReady();
    fake().SetInterstitialCached(true);

    ads->ShowAds();  // PlacementNet first
    EXPECT_EQ(fake().shows.size(), 1u);
    EXPECT_EQ(ads->curAdsId, Ads::LocationNet);
    ads->ShowAds();  // then LocationNet
    EXPECT_EQ(fake().interstitialShows, 1);
    EXPECT_EQ(ads->curAdsId, Ads::PlacementNet);

    // PlacementNet's video is still marked ready (no completion yet): finish it.
    fake().FinishShow("video", PlacementNetShowCompletionState::Completed);
    EXPECT_FALSE(ads->placementNetZoneIsReady);
    EXPECT_EQ(Count(fake().loads, "video"), 2);  // initial load, reload after the show

    // PlacementNet has nothing: LocationNet serves, and PlacementNet is asked to load.
    fake().SetInterstitialCached(true);
    ads->ShowAds();
    EXPECT_EQ(fake().interstitialShows, 2);
    EXPECT_EQ(Count(fake().loads, "video"), 3);
    EXPECT_EQ(ads->curAdsId, Ads::PlacementNet);  // the network that failed goes first again

    // LocationNet first but empty: PlacementNet serves and LocationNet is asked to cache.
    fake().FinishLoad("video");
    ads->curAdsId = Ads::ThirdNet;  // treated like LocationNet
    int caches = fake().interstitialCaches;
    ads->ShowAds();
    EXPECT_EQ(fake().shows.size(), 2u);
    EXPECT_EQ(fake().interstitialCaches, caches + 1);
    EXPECT_EQ(ads->curAdsId, Ads::LocationNet);
    EXPECT_EQ(FailLines(), 0);
}

TEST_F(AdsFront, NothingReadyLogsFailAsksBothNetworksAndRetriesAtOnce) {
    auto* ads = MakeFront(10);
    Seconds(5.1f);
    fake().CompleteInitialization();
    size_t loads = fake().loads.size();

    ads->ShowAds();
    EXPECT_EQ(FailLines(), 1);
    EXPECT_EQ(fake().loads.size(), loads + 1);
    EXPECT_EQ(fake().loads.back(), "video");
    EXPECT_EQ(fake().interstitialCaches, 1);
    EXPECT_EQ(ads->timeToShowAdsDelay, 0);  // not restarted

    ads->ShowAds();  // same frame
    EXPECT_EQ(FailLines(), 2);
    EXPECT_EQ(fake().interstitialCaches, 2);

    EXPECT_FALSE(ads->ShowAdsReward());
    EXPECT_EQ(FailLines(), 3);
    EXPECT_EQ(fake().loads.back(), "rewardedVideo");
    EXPECT_EQ(fake().rewardedCaches, 1);
}

TEST_F(AdsFront, PlacementNetRewardPaysOnlyWhenCompletedAndAlwaysReloads) {
    auto* hub = MakeShowroomHub();
    auto* ads = MakeFront(100);
    fake().CompleteInitialization();
    struct Case {
        PlacementNetShowCompletionState state;
        int paid;
    };
    for (auto [state, paid] : {Case{PlacementNetShowCompletionState::Skipped, 0},
                               Case{PlacementNetShowCompletionState::Completed, 1},
                               Case{PlacementNetShowCompletionState::Unknown, 0}}) {
        SCOPED_TRACE(std::string(ads::ToString(state)));
        fake().FinishLoad("rewardedVideo");
        ads->curAdsV4VCId = Ads::PlacementNet;
        int before = hub->rewards;
        size_t loads = fake().loads.size();

        EXPECT_TRUE(ads->ShowAdsReward());  // the interval does not apply
        EXPECT_EQ(fake().shows.back(), "rewardedVideo");
        EXPECT_EQ(ads->curAdsV4VCId, Ads::LocationNet);
        fake().FinishShow("rewardedVideo", state);

        EXPECT_EQ(hub->rewards - before, paid);
        EXPECT_FALSE(ads->placementNetZoneV4VCIsReady);
        ASSERT_EQ(fake().loads.size(), loads + 1);
        EXPECT_EQ(fake().loads.back(), "rewardedVideo");
        EXPECT_TRUE(Logged("OnPlacementNetShowComplete: [" + std::string(ads::ToString(state)) +
                           "]: rewardedVideo"));
    }
    EXPECT_FLOAT_EQ(ads->timeToShowAdsDelay, 50 - kFrame);  // rewarded videos leave it alone
}

TEST_F(AdsFront, LocationNetRewardIsPaidOnlyByTheShowroomHub) {
    auto* ads = MakeFront();
    fake().SetRewardedVideoCached(true);
    EXPECT_TRUE(ads->ShowAdsReward());  // PlacementNet has nothing yet: LocationNet
    EXPECT_EQ(fake().rewardedShows, 1);
    EXPECT_EQ(ads->curAdsV4VCId, Ads::PlacementNet);

    // No hub at all, then a hub without the showroom: nothing is paid, nothing breaks.
    fake().FireCompleteRewardedVideo(25);
    auto* hub = Create("Hub");
    hub->SetTag("MAIN");
    fake().FireCompleteRewardedVideo(25);
    EXPECT_EQ(Errors().size(), 0u);

    hub->SetTag("Untagged");
    auto* showroom = MakeShowroomHub();
    fake().FireCompleteRewardedVideo(25);
    EXPECT_EQ(showroom->rewards, 1);
}

TEST_F(AdsFront, ASecondFrontRemovesItselfAndTheFirstKeepsItsState) {
    world.scenes().Register("One", [](World&, std::string*) { return true; });
    world.scenes().Register("Two", [](World& w, std::string*) {
        auto* o = w.CreateObject("Ads");
        auto* a = o->AddComponent<AdsManager>();
        a->delayBetweenAds = 99;
        a->market = Market::Amazon;
        w.CreateObject("Other");
        return true;
    });
    auto* first = MakeFront(10);
    PlacementReady();
    first->curAdsId = Ads::LocationNet;
    Seconds(1);
    float left = first->timeToShowAdsDelay;
    int inits = fake().initializeCalls;

    world.LoadSceneNow("Two");
    EXPECT_EQ(AdsManager::Instance(), first);  // and its object survived the load
    Frames(1);
    EXPECT_EQ(world.FindObjectsOfType<AdsManager>(true).size(), 1u);
    EXPECT_NE(world.Find("Other"), nullptr);
    EXPECT_EQ(fake().initializeCalls, inits);
    EXPECT_EQ(first->curAdsId, Ads::LocationNet);
    EXPECT_EQ(first->market, Market::GooglePlay);
    EXPECT_TRUE(first->placementNetZoneIsReady);
    EXPECT_NEAR(first->timeToShowAdsDelay, left - kFrame, 1e-4);

    // The interval runs on across loads.
    world.LoadSceneNow("One");
    Seconds(4.5f);
    EXPECT_EQ(first->timeToShowAdsDelay, 0);
}

TEST_F(AdsFront, PlacementNetCallbacksLogTheirLines) {
    using namespace ads;
    auto* ads = MakeFront();
    fake().FailInitialization(PlacementNetInitializationError::InternalError, "no network");
    fake().CompleteInitialization();
    EXPECT_EQ(std::vector<std::string>(fake().loads.end() - 2, fake().loads.end()),
              (std::vector<std::string>{"video", "rewardedVideo"}));
    fake().FailLoad("video", PlacementNetLoadError::NoFill, "empty");
    fake().FinishLoad("video");
    EXPECT_EQ(fake().loads.size(), 2u);  // a failed load asks for nothing more
    ads->ShowAds();
    fake().StartShow("video");
    fake().ClickShow("video");
    fake().FailShow("video", PlacementNetShowError::VideoPlayerError, "codec");

    for (const char* line : {"Init Failed: [InternalError]: no network", "Init Success",
                             "Load Failed: [NoFill:video] empty", "Load Success: video",
                             "OnPlacementNetShowStart: video", "OnPlacementNetShowClick: video",
                             "OnPlacementNetShowFailure: [VideoPlayerError]: codec"})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_EQ(fake().gameId, "1234567");
    EXPECT_FALSE(fake().testMode);

    // A failed show leaves nothing loaded: the next attempt asks for a load, not a show.
    EXPECT_FALSE(ads->placementNetZoneIsReady);
    ads->curAdsId = Ads::PlacementNet;
    ads->ShowAds();
    EXPECT_EQ(fake().shows.size(), 1u);
    EXPECT_EQ(fake().loads.back(), "video");

    // A placement that is neither of the front's changes nothing.
    fake().FinishLoad("rewardedVideo");
    ads->placementNetZoneIsReady = true;
    fake().Show("banner", ads);
    fake().CompleteShow("banner", PlacementNetShowCompletionState::Completed);
    EXPECT_TRUE(ads->placementNetZoneIsReady);
    EXPECT_TRUE(ads->placementNetZoneV4VCIsReady);
}

TEST_F(AdsFront, AmazonNeverInitialisesPlacementNetAndServesFromLocationNet) {
    auto* ads = MakeFront(8, Market::Amazon);
    EXPECT_EQ(fake().initializeCalls, 0);
    EXPECT_FLOAT_EQ(ads->timeToShowAdsDelay, 4 - kFrame);
    ads->placementNetZoneIsReady = true;  // even so, PlacementNet is not for this market
    Seconds(4.1f);
    fake().SetInterstitialCached(true);
    ads->ShowAds();
    EXPECT_TRUE(fake().shows.empty());
    EXPECT_EQ(fake().loads, std::vector<std::string>{"video"});
    EXPECT_EQ(fake().interstitialShows, 1);
    EXPECT_EQ(FailLines(), 0);
}

TEST_F(AdsFront, LocationNetEventsCacheAgainWhileSubscribed) {
    auto* ads = MakeFront();
    fake().FireInitialize(false);
    EXPECT_EQ(fake().interstitialCaches, 1);
    EXPECT_EQ(fake().rewardedCaches, 1);
    fake().FireDismissInterstitial();
    fake().FireDismissRewardedVideo();
    EXPECT_EQ(fake().interstitialCaches, 2);
    EXPECT_EQ(fake().rewardedCaches, 2);
    for (auto& l : fake().locations)
        EXPECT_EQ(l, ads::kDefaultLocation);

    ads->gameObject().SetActive(false);
    fake().FireDismissInterstitial();
    EXPECT_EQ(fake().interstitialCaches, 2);
    ads->gameObject().SetActive(true);
    fake().FireDismissInterstitial();
    EXPECT_EQ(fake().interstitialCaches, 3);
}

TEST_F(AdsFront, StartComponentsAskForAnInterstitialWhenTheirSceneStarts) {
    // Without a front: nothing happens.
    Create("Start")->AddComponent<AdsRunAtStart>();
    Frames(1);
    EXPECT_EQ(FailLines(), 0);

    MakeFront();
    fake().SetInterstitialCached(true);
    Create("Start2")->AddComponent<AdsShowAtStart>();
    Frames(1);
    EXPECT_EQ(fake().interstitialShows, 1);
    Create("Start3")->AddComponent<AdsRunAtStart>();
    Frames(1);
    EXPECT_EQ(FailLines(), 1);  // PlacementNet was never loaded, LocationNet just showed
}

// Headless play: the automatic modes answer a frame later, through the front's update.
TEST_F(AdsFront, FakeModesServeThroughTheFront) {
    auto* hub = MakeShowroomHub();
    auto* ads = MakeFront(0, Market::GooglePlay, FakeAdsMode::AlwaysReady);
    Frames(3);  // initialised, then both placements and both caches arrive
    EXPECT_TRUE(Logged("Init Success"));
    EXPECT_TRUE(ads->placementNetZoneIsReady && ads->placementNetZoneV4VCIsReady);

    ads->ShowAds();
    ads->ShowAds();  // alternates to LocationNet
    EXPECT_TRUE(ads->ShowAdsReward());
    EXPECT_TRUE(ads->ShowAdsReward());
    Frames(3);
    EXPECT_TRUE(Logged("OnPlacementNetShowComplete: [Completed]: video"));
    EXPECT_TRUE(Logged("OnPlacementNetShowComplete: [Completed]: rewardedVideo"));
    EXPECT_EQ(hub->rewards, 2);  // one per network
    EXPECT_EQ(FailLines(), 0);

    // Both networks hold an ad from before; once shown, nothing new comes.
    fake().SetMode(FakeAdsMode::NeverReady);
    ads->ShowAds();
    ads->ShowAds();
    Frames(2);
    ads->ShowAds();
    EXPECT_EQ(FailLines(), 1);
    EXPECT_TRUE(Logged("Load Failed: [NoFill:video] No fill for placement video"));
}

// The automatic modes of the fake, as headless play selects them at run time.
TEST(FakeAdsModes, LoadsAndCachesAnswerByModeAtTheNextDispatch) {
    struct Loads : ads::PlacementNetLoadListener {
        std::vector<std::string> got;
        void OnPlacementNetAdLoaded(const std::string& id) override { got.push_back("ok " + id); }
        void OnPlacementNetFailedToLoad(const std::string& id, ads::PlacementNetLoadError e,
                                        const std::string&) override {
            got.push_back(std::string(ads::ToString(e)) + " " + id);
        }
    };
    struct Case {
        FakeAdsMode mode;
        std::vector<std::string> loads;
        std::vector<bool> cached;
    };
    for (const auto& c :
         {Case{FakeAdsMode::AlwaysReady, {"ok a", "ok a", "ok a"}, {true, true}},
          Case{FakeAdsMode::NeverReady, {"NoFill a", "NoFill a", "NoFill a"}, {false, false}},
          Case{FakeAdsMode::Alternating, {"ok a", "NoFill a", "ok a"}, {false, true}}}) {
        SCOPED_TRACE(std::string(ads::ToString(c.mode)));
        ads::FakeAds fake(FakeAdsMode::Scripted);
        Loads l;
        fake.Load("a", &l);
        fake.Dispatch();
        EXPECT_TRUE(l.got.empty());  // scripted: nothing answers by itself
        fake.SetMode(c.mode);
        fake.Initialize("id", false, nullptr);
        fake.CompleteInitialization();
        for (int i = 0; i < 3; ++i)
            fake.Load("a", &l);
        EXPECT_TRUE(l.got.empty());  // held for the next dispatch
        fake.Dispatch();
        EXPECT_EQ(l.got, c.loads);
        std::string loc(ads::kDefaultLocation);
        fake.CacheInterstitial(loc);
        fake.CacheRewardedVideo(loc);
        fake.Dispatch();
        EXPECT_EQ((std::vector<bool>{fake.HasInterstitial(loc), fake.HasRewardedVideo(loc)}),
                  c.cached);
    }
    EXPECT_EQ(ads::ParseFakeAdsMode("alternating"), FakeAdsMode::Alternating);
    EXPECT_FALSE(ads::ParseFakeAdsMode("sometimes").has_value());
}

// Networks installed as two objects each get their held answers; one object serving both
// gets its own once a frame.
TEST(AdsSdkInstall, EachInstalledNetworkIsDispatched) {
    ads::AdsSdk sdk;
    auto placement = std::make_shared<ads::FakeAds>(), location = std::make_shared<ads::FakeAds>();
    sdk.Install(placement, location);
    EXPECT_EQ(sdk.fake(), nullptr);
    std::string loc(ads::kDefaultLocation);
    sdk.locationNet().CacheInterstitial(loc);
    struct Loaded : ads::PlacementNetLoadListener {
        int got = 0;
        void OnPlacementNetAdLoaded(const std::string&) override { ++got; }
        void OnPlacementNetFailedToLoad(const std::string&, ads::PlacementNetLoadError,
                                        const std::string&) override {}
    } loaded;
    placement->Initialize("id", false, nullptr);
    placement->CompleteInitialization();
    sdk.placementNet().Load("a", &loaded);
    ASSERT_GT(location->pendingAnswers(), 0u);
    ASSERT_GT(placement->pendingAnswers(), 0u);
    sdk.Dispatch();
    EXPECT_EQ(location->pendingAnswers(), 0u);
    EXPECT_EQ(placement->pendingAnswers(), 0u);
    EXPECT_TRUE(location->HasInterstitial(loc));
    EXPECT_EQ(loaded.got, 1);

    auto both = std::make_shared<ads::FakeAds>();
    sdk.Install(both, both);
    sdk.locationNet().CacheInterstitial(loc);
    sdk.Dispatch();
    EXPECT_TRUE(both->HasInterstitial(loc));
}

}  // namespace
}  // namespace test

// This file's own types, known by name as the game's are.
[[maybe_unused]] const bool kLocalTypes = kerb::test::RegisterTypes<ShowroomHub>();

}  // namespace kerb
