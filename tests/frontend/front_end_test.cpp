// The logo fade, the loading scene and the main menu, driven as their scenes run.
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/ui/widgets.h"
#include "frontend/level_loader.h"
#include "frontend/main_menu_controller.h"
#include "frontend/screen_fader.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

// Runs the logo, loading and menu scenes frame by frame and checks which scene becomes active, and
// when. The fixture registers empty destination scenes, so a load succeeds and shows up only as a
// new active scene name. The timing tests take a start time from the world's clock, act on the
// fader or loader, let RunUntilLoaded step the frames, and compare the time it returns with the
// expected delay. The menu tests press buttons directly and read the links, log lines and pending
// load they leave behind.
class FrontEnd : public TestWorld {
  protected:
    FrontEnd() {
        for (const char* name : {"Menu", "City", "Garage", "FreeRide"})
            world.scenes().Register(name, [](World&, std::string*) { return true; });
    }
    // Runs frames until the active scene changes (at most `limit` game seconds); returns the
    // game time of the frame that loaded it.
    double RunUntilLoaded(float limit) {
        // A change is noticed by name alone, so reloading the scene that is already active would
        // go unseen.
        std::string from = world.activeSceneName();
        // The limit is a point on the world's clock, not a duration: a caller that starts at 5 s
        // and allows 10 s passes 15. Reaching it also ends the loop normally, so the returned time
        // alone does not prove that a load happened.
        while (world.activeSceneName() == from && world.time() < limit)
            Frames(1);
        return world.time();
    }
    LevelLoader* LoadingScene(bool fromPrefs, std::string levelName = "") {
        // Captured by copy, because the registered builder outlives this call. Registering again
        // on each call gives the next loader its own settings.
        world.scenes().Register("Loading", [=](World& w, std::string*) {
            auto* l = w.CreateObject("Loader")->AddComponent<LevelLoader>();
            l->readLevelFromPrefs = fromPrefs;
            l->levelName = levelName;
            return true;
        });
        world.LoadSceneNow("Loading");
        return world.FindObjectOfType<LevelLoader>();
    }
};

TEST_F(FrontEnd, LogoFadesInHoldsFiveSecondsAndLoadsTheNextSceneOnTheFirstFadeOutFrame) {
    world.scenes().Register("Logo", [](World& w, std::string*) {
        auto* o = w.CreateObject("Logo");
        o->AddComponent<Image>();
        o->AddComponent<ScreenFader>()->nextLevelName = "Menu";
        return true;
    });
    ASSERT_TRUE(world.LoadSceneNow("Logo"));
    // This pointer belongs to the Logo scene, so it is read only before RunUntilLoaded replaces
    // that scene.
    auto* image = world.Find("Logo")->GetComponent<Image>();
    EXPECT_EQ(image->color.a, 0);  // invisible when created

    Seconds(0.7f);
    EXPECT_EQ(image->color, Color::White());
    // 0.7 + 4.2 = 4.9 s, just short of the five-second mark: the logo must still be opaque and its
    // scene active.
    Seconds(4.2f);
    EXPECT_EQ(world.activeSceneName(), "Logo");
    EXPECT_EQ(image->color.a, 1);

    double loadedAt = RunUntilLoaded(10);
    EXPECT_EQ(world.activeSceneName(), "Menu");
    EXPECT_GE(loadedAt, 5.0);
    EXPECT_LE(loadedAt, 5.0 + 2.5 * kFrame);  // ShowLogo's frame, then the fade-out frame
}

TEST_F(FrontEnd, LogoWithoutNextSceneStaysTransparent) {
    auto* o = Create("Logo");
    o->AddComponent<Image>();
    auto* fader = o->AddComponent<ScreenFader>();
    // Six seconds runs past the point where a fader with a next scene would have loaded it.
    Seconds(6);
    EXPECT_FALSE(fader->up);
    EXPECT_EQ(o->GetComponent<Image>()->color.a, 0);
    EXPECT_FALSE(world.sceneLoadPending());
}

TEST_F(FrontEnd, LoadingSceneLoadsItsTargetAfterFiveSeconds) {
    struct Case {
        bool fromPrefs;
        const char* levelName;
        const char* stored;  // "playerLevel", or nullptr
        const char* expected;
    };
    // In order: reading from prefs ignores levelName and falls back to Menu when nothing is
    // stored; a stored level is used; without prefs the stored Garage is ignored in favour of
    // levelName.
    for (auto c : {Case{true, "City", nullptr, "Menu"}, Case{true, "", "Garage", "Garage"},
                   Case{false, "City", "Garage", "City"}}) {
        SCOPED_TRACE(c.expected);
        store().DeleteAll();
        if (c.stored) store().SetString("playerLevel", c.stored);
        LoadingScene(c.fromPrefs, c.levelName);
        double start = world.time();
        // Later cases begin with the clock already advanced, so the limit is counted from this
        // case's start.
        double loadedAt = RunUntilLoaded(float(start + 10));
        EXPECT_EQ(world.activeSceneName(), c.expected);
        EXPECT_NEAR(loadedAt - start, 5.0, 1.5 * kFrame);
    }
}

TEST_F(FrontEnd, WaitAdsHoldsTheLoadUntilReleasedOrThirtySeconds) {
    auto* loader = LoadingScene(false, "City");
    Seconds(1);
    loader->WaitAds(true);
    double held = world.time();
    // The hold begins at about 1 s, so the load is due near 31 s, well inside the limit of 60.
    double loadedAt = RunUntilLoaded(60);
    EXPECT_EQ(world.activeSceneName(), "City");
    EXPECT_NEAR(loadedAt - held, 30.0, 1.5 * kFrame);

    loader = LoadingScene(false, "City");
    Seconds(1);
    loader->WaitAds(true);
    // Eleven seconds into the scene, its own five-second load would long have fired had the hold
    // not cancelled it.
    Seconds(10);
    EXPECT_EQ(world.activeSceneName(), "Loading");
    double released = world.time();
    loader->WaitAds(false);
    loadedAt = RunUntilLoaded(float(released + 60));
    EXPECT_NEAR(loadedAt - released, 2.1, 1.5 * kFrame);

    // A release without a hold adds a load; the first one ends the scene.
    loader = LoadingScene(false, "City");
    double start = world.time();
    // The release's load comes after 2.1 s, ahead of the scene's own at 5 s, so the earlier one
    // decides the time.
    loader->WaitAds(false);
    loadedAt = RunUntilLoaded(float(start + 60));
    EXPECT_NEAR(loadedAt - start, 2.1, 1.5 * kFrame);
}

// A release before the hold leaves two loads pending (the scene's own and the release's):
// the hold must cancel both, or the city loads under the advert.
TEST_F(FrontEnd, HoldCancelsEveryPendingLoad) {
    auto* loader = LoadingScene(false, "City");
    loader->WaitAds(false);
    Seconds(1);
    // At 1 s both loads are still ahead, due at about 2.1 s and 5 s. If either survived, the city
    // would appear then instead of near 31 s.
    loader->WaitAds(true);
    double held = world.time();
    double loadedAt = RunUntilLoaded(60);
    EXPECT_EQ(world.activeSceneName(), "City");
    EXPECT_NEAR(loadedAt - held, 30.0, 1.5 * kFrame);
}

TEST_F(FrontEnd, MenuButtonsLoadScenesAndOpenLinks) {
    auto* menuWidget = Create("MenuPanel");
    auto* loadingWidget = Create("LoadingPanel");
    loadingWidget->SetActive(false);
    auto* menu = Create("Menu")->AddComponent<MainMenuController>();
    menu->menuGuiElements = {menuWidget, nullptr};
    menu->loadingGuiElements = {loadingWidget};
    menu->playLevel = "Loading";
    menu->freeRideLevel = "FreeRide";
    menu->garageLevel = "Garage";
    menu->googleAcc = "https://example.com/developer";
    // Held by reference, so links opened by later presses appear in the same list.
    auto& links = world.platform().openedLinks();

    menu->OnBtnMore();
    menu->OnBtnRate();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0], "https://example.com/developer");
    EXPECT_EQ(links[1], "https://play.google.com/store/apps/details?id=" +
                            world.platform().applicationIdentifier);

    menu->OnBtnVk();
    menu->OnBtnFb();
    EXPECT_TRUE(Logged("VK Link not defined"));
    EXPECT_TRUE(Logged("FB Link not defined"));
    menu->vkLink = "https://vk.example/game";
    menu->fbLink = "javascript:alert(1)";  // never opened: web links only
    menu->OnBtnVk();
    menu->OnBtnFb();
    // Two links from before plus the vk one make three; the javascript address adds none.
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[2], "https://vk.example/game");

    menu->OnBtnFreeRide();
    Frames(1);
    EXPECT_EQ(world.activeSceneName(), "FreeRide");
}

TEST_F(FrontEnd, GarageButtonSwitchesToTheLoadingWidgetsBeforeLoading) {
    auto* menuWidget = Create("MenuPanel");
    auto* loadingWidget = Create("LoadingPanel");
    loadingWidget->SetActive(false);
    auto* menu = Create("Menu")->AddComponent<MainMenuController>();
    menu->menuGuiElements = {menuWidget};
    menu->loadingGuiElements = {loadingWidget};
    menu->garageLevel = "Garage";
    // The widgets are checked before any frame runs, so the switch has to happen inside the press
    // itself, while the load is only pending.
    menu->OnBtnGarage();
    EXPECT_FALSE(menuWidget->activeSelf());
    EXPECT_TRUE(loadingWidget->activeSelf());
    EXPECT_TRUE(world.sceneLoadPending());
    Frames(1);
    EXPECT_EQ(world.activeSceneName(), "Garage");
}

TEST_F(FrontEnd, RateLinkKeepsItsShapeWhateverTheIdentifier) {
    world.platform().applicationIdentifier = "com.kerb.game&x=1 #y";
    auto* menu = Create("Menu")->AddComponent<MainMenuController>();
    // The ampersand, equals sign, space and hash become %26, %3D, %20 and %23. Left raw, the
    // ampersand would start a second query parameter and the hash would cut the query short.
    EXPECT_EQ(menu->RateLink(),
              "https://play.google.com/store/apps/details?id=com.kerb.game%26x%3D1%20%23y");
}

TEST_F(FrontEnd, PlayWithoutASceneNameIsReportedAndKeepsAPendingLoad) {
    auto* menu = Create("Menu")->AddComponent<MainMenuController>();
    // This load is only queued, so the press on Play with an empty playLevel comes while it is
    // pending; it must warn once and leave City to load on the next frame.
    world.LoadScene("City");
    menu->OnBtnPlay();
    EXPECT_EQ(Warnings().size(), 1u);
    Frames(1);
    EXPECT_EQ(world.activeSceneName(), "City");
}

}  // namespace
}  // namespace kerb::test
