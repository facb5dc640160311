// The race scene's buttons and the pause toggle.
#include "engine/ads/fake_ads.h"
#include "engine/platform/platform.h"
#include "frontend/ads_manager.h"
#include "race/button_finish.h"
#include "race/go_google_play.h"
#include "race/load_level.h"
#include "race/more_apps.h"
#include "tests/race/race_scene.h"

namespace kerb::test {
namespace {

class RaceButtons : public RaceScene {
  protected:
    ads::FakeAds& fake() { return *world.Service<ads::AdsSdk>().fake(); }

    // A front with no interval, so that every request reaches the networks.
    void MakeFront() {
        fake().SetMode(ads::FakeAdsMode::Scripted);
        SceneObject* o = Create("Ads");
        // The object is off while the component is added, so the interval is already 0 when
        // switching the object on brings the component to life.
        o->SetActive(false);
        o->AddComponent<AdsManager>()->delayBetweenAds = 0;
        o->SetActive(true);
        Frames(1);
    }
    // Interstitial requests so far: each one that finds nothing ready asks for a cache.
    int AdRequests() { return fake().interstitialCaches; }

    // Builds a button outside the full race scene. The frame after EndBuilding() lets its start
    // code run, so warnings and requests made at the start are there when this returns.
    template <class B>
    B* LoneButton(const char* name) {
        world.BeginBuilding();
        B* b = AddButton<B>(Create(name));
        world.EndBuilding();
        Frames(1);
        return b;
    }
    // An empty scene whose builder reports success is enough for a load by name to complete.
    void RegisterScene(const char* name) {
        world.scenes().Register(name, [](World&, std::string*) { return true; });
    }
};

// The taps come at 0 and 0.1 s and each opens the menu a quarter second later. Play still runs at
// 0.2 s and is frozen by 0.3 s, after the first opening; the second would fall due at 0.35 s, yet
// it adds no interstitial request.
TEST_F(RaceButtons, TwoRequestsWithinAQuarterSecondThenAThird) {
    MakeFront();
    BuildScene({{}});
    const int before = AdRequests();

    ASSERT_TRUE(Click(pauseButton));
    Seconds(0.1f);
    ASSERT_TRUE(Click(pauseButton));
    Seconds(0.1f);
    EXPECT_TRUE(Running());
    Seconds(0.1f);
    EXPECT_TRUE(paused->paused);
    EXPECT_TRUE(Frozen());
    EXPECT_TRUE(On(continueButton));
    EXPECT_EQ(AdRequests(), before + 1);
    Seconds(2);
    EXPECT_TRUE(Frozen());

    // The third closes the menu, and the second tap's opening does not bring it back.
    ASSERT_TRUE(Click(continueButton));
    EXPECT_FALSE(paused->paused);
    EXPECT_TRUE(Running());
    EXPECT_FALSE(On(continueButton));
    Seconds(1);
    EXPECT_TRUE(Running());
    EXPECT_FALSE(paused->paused);
    EXPECT_EQ(AdRequests(), before + 1);  // closing asks for none
}

// Both waits end together here, so both openings ask for an interstitial: two requests, against
// one when the taps are 0.1 s apart.
TEST_F(RaceButtons, TwoRequestsInOneFrameBothOpenTheMenu) {
    MakeFront();
    BuildScene({{}});
    const int before = AdRequests();
    paused->SetPause();
    paused->SetPause();
    Seconds(0.3f);
    EXPECT_TRUE(paused->paused);
    EXPECT_TRUE(Frozen());
    EXPECT_EQ(AdRequests(), before + 2);
    // With the menu open the same call closes it at once, so no time needs to pass before the
    // checks.
    paused->SetPause();
    EXPECT_TRUE(Running());
    EXPECT_FALSE(paused->paused);
}

// The quarter second does not run down while the brief is up. Two seconds pass with the menu
// closed, and after OK it is still closed at 0.2 s and open by 0.3 s.
TEST_F(RaceButtons, PauseAskedDuringTheBriefOpensOnceTheRaceRuns) {
    BuildScene({{}});  // no front: the menu opens without an interstitial
    Seconds(kDelay + 0.1f);
    Click(startButton);
    paused->SetPause();
    Seconds(2);
    EXPECT_FALSE(paused->paused);
    Click(okButton);
    Seconds(0.2f);
    EXPECT_FALSE(paused->paused);
    Seconds(0.1f);
    EXPECT_TRUE(paused->paused);
    EXPECT_TRUE(Frozen());
}

// Time and sound are stopped before the scene is built, as an earlier scene could have left them,
// and the race's start has to undo both.
TEST_F(RaceButtons, SceneStartForcesPlayToRun) {
    world.SetTimeScale(0);
    world.audio().SetPaused(true);
    BuildScene({});
    EXPECT_TRUE(Running());
    EXPECT_FALSE(paused->paused);
}

TEST_F(RaceButtons, LoadLevelRestoresTimeAndSoundEvenWithoutATarget) {
    RegisterScene("Garage");
    auto* b = LoneButton<LoadLevel>("Back");
    world.SetTimeScale(0);
    world.audio().SetPaused(true);
    b->ButtonClick();
    EXPECT_TRUE(Logged("Level Scene not setup"));
    EXPECT_TRUE(Running());
    EXPECT_FALSE(world.sceneLoadPending());

    // The first click has resumed play, so it is stopped again to show that a click with a target
    // resumes it too, even before the frame in which the scene changes.
    world.SetTimeScale(0);
    world.audio().SetPaused(true);
    b->levelName = "Garage";
    Click(&b->gameObject());
    EXPECT_TRUE(Running());
    Frames(1);
    EXPECT_EQ(world.activeSceneName(), "Garage");
}

// The load itself resumes time and sound: the preview must not open frozen.
TEST_F(RaceButtons, FinishLeavesForPreviewRunning) {
    RegisterScene("preview");
    world.BeginBuilding();
    Create("Paused");
    AddButton<ButtonFinish>(Create("Finish"))->SetState(ButtonFinish::State::Restart);
    world.EndBuilding();
    Frames(1);
    // With an object named Paused in the scene the button starts without a warning; the test for
    // its absence expects one.
    EXPECT_TRUE(Warnings().empty());
    world.SetTimeScale(0);
    world.audio().SetPaused(true);
    Click(world.Find("Finish"));
    Frames(1);
    EXPECT_EQ(world.activeSceneName(), "preview");
    EXPECT_TRUE(Running());
}

TEST_F(RaceButtons, MissingPausedObjectIsReported) {
    RegisterScene("preview");
    auto* cont = LoneButton<Continue>("Continue");
    EXPECT_TRUE(Logged("GameObject Paused not found. This is NO GOOD !"));
    Click(&cont->gameObject());
    // Half a second is twice the pause menu's delay, so a late effect of the click would show by
    // now.
    Seconds(0.5f);
    EXPECT_TRUE(Running());

    // The first button logged the same warning, so the log is cleared to let the exact comparison
    // below count the second button's alone.
    Log::Clear();
    auto* finish = LoneButton<ButtonFinish>("Finish");
    EXPECT_EQ(Warnings(),
              std::vector<std::string>{"GameObject Paused not found. This is NO GOOD !"});
    Click(&finish->gameObject());
    Frames(1);
    EXPECT_EQ(world.activeSceneName(), "preview");
}

// Three clicks leave one opened link. The exact list shows that neither the click without a link
// nor the one with a shell command opened anything.
TEST_F(RaceButtons, StoreLinkOpensWebLinksOnly) {
    auto* b = LoneButton<GoGooglePlay>("Rate");
    b->ButtonClick();
    EXPECT_TRUE(Logged("Google Play Link is not define"));
    b->googlePlayLink = "https://play.example.com/store/apps/details?id=com.kerb.citydrive";
    Click(&b->gameObject());
    b->googlePlayLink = "sh -c 'rm -rf ~'";
    Click(&b->gameObject());
    EXPECT_EQ(world.platform().openedLinks(),
              std::vector<std::string>{
                  "https://play.example.com/store/apps/details?id=com.kerb.citydrive"});
}

TEST_F(RaceButtons, MoreAppsAsksForAnInterstitialAtStartAndOnClick) {
    LoneButton<MoreApps>("NoFront")->ButtonClick();  // no front: nothing to ask
    MakeFront();
    // The count is read after the front has started, so requests made by that start are left out:
    // the button's start adds one and its click another.
    const int before = AdRequests();
    auto* b = LoneButton<MoreApps>("MoreApps");
    EXPECT_EQ(AdRequests(), before + 1);
    Click(&b->gameObject());
    EXPECT_EQ(AdRequests(), before + 2);
}

// The clip is registered before the button is built, since the button looks it up by name when it
// starts. An unknown name still leaves an audio source, but one without a clip.
TEST_F(RaceButtons, ClickSoundIsPreparedFromTheResources) {
    world.assets().Add<AudioClip>("click_letter");
    auto* withSound = LoneButton<BriefOk>("Ok");
    auto* s = withSound->gameObject().GetComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->clip, world.assets().Find<AudioClip>("click_letter"));
    EXPECT_FALSE(s->isPlaying());

    world.BeginBuilding();
    auto* silent = AddButton<BriefCancel>(Create("Cancel"));
    // The name is changed before EndBuilding() so that the button's start code already sees it.
    silent->clickSound = "no_such_sound";
    world.EndBuilding();
    Frames(1);
    ASSERT_NE(silent->gameObject().GetComponent<AudioSource>(), nullptr);
    EXPECT_EQ(silent->gameObject().GetComponent<AudioSource>()->clip, nullptr);
}

}  // namespace
}  // namespace kerb::test
