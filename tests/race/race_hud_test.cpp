// The race HUD on its own: the status line forms, the start button around the pause menu,
// the delayed hiding of the win label and the countdown.
#include <functional>

#include "tests/race/race_scene.h"

namespace kerb::test {
namespace {

class RaceHud : public RaceScene {};

TEST_F(RaceHud, StatusLineForms) {
    BuildScene({});
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string shown;
    };
    const Step steps[] = {
        {"counting form", [&] { gui->SetMissionString("Gold", " / 5"); }, "Gold 0  / 5"},
        {"update", [&] { gui->UpdateMissionStatus("3"); }, "Gold 3  / 5"},
        {"free text", [&] { gui->SetMissionString("Bring the car back"); }, "Bring the car back"},
        {"update restores", [&] { gui->UpdateMissionStatus("4"); }, "Gold 4  / 5"},
        {"prefix only", [&] { gui->SetMissionString("Go", ""); }, "Go 0 "},
        {"suffix only", [&] { gui->SetMissionString("", "left"); }, " 0 left"},
        {"both empty", [&] { gui->SetMissionString("", ""); }, ""},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(gui->StatusText(), s.shown) << s.what;
    }
}

TEST_F(RaceHud, PauseMenuHidesAndRestoresTheStartButtonOnlyWhenItWasOn) {
    BuildScene({{}});
    // off before the pause: stays off
    gui->Paused();
    EXPECT_TRUE(Frozen());
    EXPECT_FALSE(On(pedals));
    for (SceneObject* item : menuPause->children())
        EXPECT_TRUE(On(item));
    gui->Unpaused();
    EXPECT_TRUE(Running());
    EXPECT_TRUE(On(pedals));
    EXPECT_TRUE(On(menuPause));  // the parent is left alone
    for (SceneObject* item : menuPause->children())
        EXPECT_FALSE(On(item));
    EXPECT_FALSE(On(startButton));

    // on before the pause: hidden during it, back after it
    Seconds(kDelay + 0.1f);
    ASSERT_TRUE(On(startButton));
    gui->Paused();
    EXPECT_FALSE(On(startButton));
    EXPECT_TRUE(gui->buttonStartMissionShouldOn);
    gui->Unpaused();
    EXPECT_TRUE(On(startButton));
    EXPECT_FALSE(gui->buttonStartMissionShouldOn);
}

TEST_F(RaceHud, DelaysCountGameTimeSoAPauseHoldsThem) {
    BuildScene({});
    gui->SetTimer(-3);  // no limit: the display only shows
    EXPECT_TRUE(On(timerT));
    gui->MissionComplete();
    EXPECT_TRUE(On(winLabel));
    Seconds(2);
    gui->Paused();
    Seconds(10);  // frozen: the 5 s do not run
    EXPECT_TRUE(On(winLabel));
    gui->Unpaused();
    Seconds(2.8f);
    EXPECT_TRUE(On(winLabel));
    Seconds(0.3f);
    EXPECT_FALSE(On(winLabel));
    EXPECT_FALSE(On(timerT));

    gui->ShowStartMissionButton();
    gui->ShowMissionTimeIsOut();
    EXPECT_TRUE(Frozen());
    EXPECT_FALSE(On(pauseButton));  // the panel's own buttons lead on
    EXPECT_TRUE(On(menuTimeIsOut));
    EXPECT_FALSE(On(pedals));
    Seconds(kDelay + 1);
    EXPECT_FALSE(On(startButton));
    gui->HideMissionTimeIsOut();
    EXPECT_TRUE(Running());
    EXPECT_TRUE(On(pauseButton));
    Seconds(kDelay + 0.1f);
    EXPECT_TRUE(On(startButton));
}

TEST_F(RaceHud, CountdownRestartsEachTimeItIsShown) {
    BuildScene({{}});
    auto* c = countdown->GetComponent<Countdown>();
    missions->RaceStarted();
    EXPECT_TRUE(On(countdown));
    EXPECT_FLOAT_EQ(c->timeLeft, 4.0f);
    Seconds(1);
    EXPECT_NEAR(c->timeLeft, 3.0f, 0.02f);
    gui->Paused();
    Seconds(1);
    EXPECT_NEAR(c->timeLeft, 3.0f, 0.02f);
    gui->Unpaused();
    c->stopTimer = true;
    Seconds(1);
    EXPECT_NEAR(c->timeLeft, 3.0f, 0.02f);
    c->DisableText();
    EXPECT_FALSE(On(countdown));
    gui->StartCountdown();
    EXPECT_FLOAT_EQ(c->timeLeft, 4.0f);
    EXPECT_FALSE(c->stopTimer);
}

}  // namespace
}  // namespace kerb::test
