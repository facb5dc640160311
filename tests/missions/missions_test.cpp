/*
 * Plays the city's missions from the brief to the payment and checks the game at each stage.
 * SequencerTest covers the steps that missions share, such as brief, cancel, continue and
 * time-out, while PlayThrough drives each script through its own objects. Tests move the car
 * through trigger volumes, click panel buttons and let time pass, then read the controller's
 * flags, the HUD texts and which objects are on. While a brief or result panel is up the time
 * scale is 1e-9, so anything that waits for game time stands still until a button sets it back to
 * 1.
 */
#include <gtest/gtest.h>

#include "engine/ads/ads_sdk.h"
#include "engine/ads/fake_ads.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "frontend/ads_manager.h"
#include "hud/translating_panel.h"
#include "missions/check_cube.h"
#include "missions/mission.h"
#include "missions/navigator.h"
#include "tests/missions/city.h"

namespace kerb::test {
namespace {

// --- the sequencer ---------------------------------------------------------------------

class SequencerTest : public City {
  protected:
    // One expected snapshot of the game; the name only labels failures, so that a test with many
    // snapshots shows which stage went wrong.
    struct State {
        const char* name;
        bool inMission, gameOver;
        float timeScale;
        int pointsOn;
    };
    void Expect(const State& s) {
        EXPECT_EQ(game->weAreInMission, s.inMission) << s.name;
        EXPECT_EQ(game->isGameOver, s.gameOver) << s.name;
        EXPECT_FLOAT_EQ(TimeScale(), s.timeScale) << s.name;
        EXPECT_EQ(PointsOn(), s.pointsOn) << s.name;
    }
};

TEST_F(SequencerTest, StatesFromFreeDrivingThroughAMissionAndBack) {
    Expect({"free driving", false, false, 1, 5});

    Drive(points[0]);
    // isGameOver is already true here although no mission has run. The flag also covers the brief,
    // during which the pause button is refused.
    Expect({"brief up", false, true, 1e-9f, 5});
    EXPECT_FALSE(On(views[0]));
    EXPECT_TRUE(On(brief));
    EXPECT_EQ(brief->Find("BriefText")->GetComponent<Text>()->text(), "Mission 1");
    EXPECT_EQ(brief->Find("BriefPic")->GetComponent<Image>()->sprite->name(), "brief0");

    ASSERT_TRUE(Click(briefOk));
    // All five points go off while a mission runs, so a second one cannot be started on the way.
    Expect({"running", true, false, 1, 0});
    EXPECT_TRUE(On(missionObjs[0]));
    EXPECT_TRUE(On(missionGui[0]));
    EXPECT_FALSE(On(brief));
    EXPECT_EQ(missionObjs[0]->GetComponent<Mission>()->MoneyAward(), 100);
    Leave();
    EXPECT_FALSE(On(views[0]));  // leaving a point while a mission runs keeps its marker off

    for (auto* item : items)
        DriveThrough(item);
    // The win panel comes one second after the last item; 1.1 s is just past it.
    Seconds(1.1f);
    Expect({"ended", false, true, 1e-9f, 0});  // no pause on the win panel
    EXPECT_TRUE(On(winGui));

    ASSERT_TRUE(Continue());
    Expect({"after continue", false, false, 1, 5});
    // The points return at once, but the mission object and its panel stay on for between 1.1 and
    // 1.3 s. That leaves time for the panel's 0.5 s delay and 0.6 s slide.
    Seconds(1.1f);
    EXPECT_TRUE(On(missionObjs[0]));
    EXPECT_TRUE(On(missionGui[0]));
    Seconds(0.2f);
    EXPECT_FALSE(On(missionObjs[0]));
    EXPECT_FALSE(On(missionGui[0]));
    Expect({"free driving again", false, false, 1, 5});
}

TEST_F(SequencerTest, CancelRunsTimeAgainAndTheMarkerReturnsOnlyWhenThePlayerLeaves) {
    Drive(points[2]);
    game->OnBtnPause();
    EXPECT_FALSE(game->isPause);  // refused while the brief is up
    ASSERT_TRUE(Click(briefCancel));
    Expect({"cancelled", false, false, 1, 5});
    EXPECT_FALSE(On(missionObjs[2]));
    // The car still stands in the point, so the marker stays off until Leave.
    EXPECT_FALSE(On(views[2]));
    game->OnBtnPause();
    EXPECT_TRUE(game->isPause);
    game->OnBtnPause();
    Leave();
    EXPECT_TRUE(On(views[2]));
}

TEST_F(SequencerTest, APointOutsideTheListIsReportedAndChangesNothing) {
    // Valid indices are 0 to 4; these two calls try the first value past each end.
    missions->MissionPointTriggered(5);
    missions->MissionPointTriggered(-1);
    Expect({"free driving", false, false, 1, 5});
    EXPECT_FALSE(On(brief));
    EXPECT_TRUE(Logged("MissionsController on \"Missions\": mission 5 is not in its list of 5"));
}

TEST_F(SequencerTest, TimeOutReachesOnlyTheRunningMissionAndTheUntimedOnesIgnoreIt) {
    // The collecting, delivery and escort missions, which have no clock of their own. They share
    // one city, so each has to be abandoned before the next is taken.
    for (int k : {0, 2, 4}) {
        TakeMission(k);
        Leave();
        game->TimeIsOut();  // as the hub relays its countdown
        Seconds(1.5f);
        EXPECT_TRUE(game->weAreInMission) << k;
        EXPECT_FALSE(game->isGameOver) << k;
        EXPECT_FLOAT_EQ(TimeScale(), 1) << k;
        EXPECT_FALSE(On(loseGui)) << k;
        missions->OnBtnContinueMissionComplete(false);  // abandon, as a lose panel would
        // Lets the abandoned mission and its panel switch off before the next pass.
        Seconds(1.5f);
    }
    // Three missions abandoned with false have paid nothing.
    EXPECT_EQ(Money(), 0);
}

TEST_F(SequencerTest, ContinueAsksTheAdvertisingFrontForAnInterstitialAtOnce) {
    // An empty front's instance: nothing happens.
    TakeMission(0);
    missions->OnBtnContinueMissionComplete(false);
    EXPECT_FALSE(Logged("Fail"));

    auto* fake = world.Service<ads::AdsSdk>().fake();
    ASSERT_NE(fake, nullptr);
    SceneObject* front = Create("Ads");
    front->AddComponent<AdsManager>();
    // Gives the new component time to start and register as the instance.
    Seconds(0.5f);
    ASSERT_NE(AdsManager::Instance(), nullptr);
    // Adds both counters, so a show counts whichever of the two records it.
    size_t before = fake->shows.size() + size_t(fake->interstitialShows);
    // With the half second above this makes 1.5 s since the first continue, enough for mission 0
    // to be switched off before it is taken again.
    Seconds(1);
    TakeMission(0);
    missions->OnBtnContinueMissionComplete(false);
    // No time passes between the continue and this check, so the request has to be made within the
    // call itself.
    EXPECT_GT(fake->shows.size() + size_t(fake->interstitialShows), before);
}

// --- the scripts, played through -------------------------------------------------------

class PlayThrough : public City {
  protected:
    // After the win: 1 s of game time after the last contact the game pauses on the win panel.
    void ExpectWinPanelAfterASecond(int award) {
        // Call this straight after the last contact, while time still runs: 0.9 s must be too
        // early and 1.1 s late enough. The 0.1 s margins have to absorb any frames spent driving
        // in between.
        Seconds(0.9f);
        EXPECT_FLOAT_EQ(TimeScale(), 1);
        EXPECT_FALSE(On(winGui));
        Seconds(0.2f);
        EXPECT_FLOAT_EQ(TimeScale(), 1e-9f);
        EXPECT_TRUE(On(winGui));
        EXPECT_EQ(Reward(), "+" + std::to_string(award));
        EXPECT_FALSE(game->weAreInMission);
    }
    // Compares against the balance before the click, so awards earned earlier in a test do not
    // matter. The closing 1.3 s outlasts the 1.1 s slide-outs, after which callers check that the
    // mission object is off.
    void ContinuePaid(int award) {
        int before = Money();
        ASSERT_TRUE(Continue());
        EXPECT_EQ(Money(), before + award);
        EXPECT_EQ(PointsOn(), 5);
        Seconds(1.3f);
    }
};

TEST_F(PlayThrough, CollectFiveItems) {
    TakeMission(0);
    Leave();
    EXPECT_EQ(Status(0), "0 /5");
    for (int i = 0; i < 5; ++i) {
        DriveThrough(items[i]);
        EXPECT_FALSE(On(items[i]));
    }
    EXPECT_EQ(Status(0), "5 /5");
    EXPECT_TRUE(game->isGameOver);  // the pause is refused until the continue
    ExpectWinPanelAfterASecond(100);
    ContinuePaid(100);
    EXPECT_FALSE(On(missionObjs[0]));
}

TEST_F(PlayThrough, CollectTakenAgainStartsOver) {
    TakeMission(0);
    Leave();
    for (auto* item : items)
        DriveThrough(item);
    Seconds(1.1f);
    ContinuePaid(100);

    TakeMission(0);
    Leave();
    // The count and the items must both be reset; a leftover count would end the second run early.
    EXPECT_EQ(Status(0), "0 /5");
    for (auto* item : items)
        EXPECT_TRUE(On(item));
    for (auto* item : items)
        DriveThrough(item);
    ExpectWinPanelAfterASecond(100);
}

TEST_F(PlayThrough, TimedCheckpointsWonInTime) {
    // Turned away from the race heading of 90 degrees first, so that the turn made by the mission
    // can be seen.
    car->SetRotation(Euler(0, 30, 0));
    TakeMission(1);
    Vec3 atStart = car->position();
    EXPECT_EQ(Status(1), "0 /3");
    EXPECT_EQ(timerTxt->text(), "45.00");
    EXPECT_LT(AngleBetween(car->rotation(), raceHeading->rotation()), 0.1f);
    EXPECT_EQ(car->position(), atStart);  // only turned
    // Long enough for the 0.6 s slide-in, after which both panels rest exactly at zero.
    Seconds(0.7f);
    EXPECT_EQ(missionGui[1]->localPosition(), Vec3(0));
    EXPECT_EQ(panelTimer->localPosition(), Vec3(0));

    Seconds(2);
    EXPECT_FALSE(timer->startTimer);  // no time runs inside the start area
    EXPECT_EQ(timerTxt->text(), "45.00");
    Leave();
    EXPECT_TRUE(timer->startTimer);
    EXPECT_FALSE(On(startTrigger));

    for (auto* cp : raceCheckpoints)
        DriveThrough(cp);
    EXPECT_EQ(Status(1), "3 /3");
    EXPECT_TRUE(game->isGameOver);
    EXPECT_FALSE(timer->startTimer);
    // Kept to show that the clock stops at the last checkpoint and not only when the panel appears
    // a second later.
    float left = timer->timeLeft;
    ExpectWinPanelAfterASecond(200);
    EXPECT_EQ(timer->timeLeft, left);

    ContinuePaid(200);
    EXPECT_FALSE(On(missionObjs[1]));
    // 60 above its resting place is where a hidden panel ends up.
    EXPECT_EQ(panelTimer->localPosition(), Vec3(0, 60, 0));
}

TEST_F(PlayThrough, TimedCheckpointsLostAndTakenAgain) {
    TakeMission(1);
    Leave();
    // One checkpoint is counted before time runs out, so the later two bring the text to 3 /3 on a
    // mission that is already lost.
    DriveThrough(raceCheckpoints[0]);
    Seconds(45);  // the countdown runs out
    EXPECT_TRUE(game->isGameOver);
    EXPECT_FALSE(On(loseGui));
    // The rest reached within the second before the lose panel: only the count changes.
    DriveThrough(raceCheckpoints[1]);
    DriveThrough(raceCheckpoints[2]);
    EXPECT_EQ(Status(1), "3 /3");
    Seconds(1.1f);
    EXPECT_FALSE(On(winGui));
    EXPECT_FLOAT_EQ(TimeScale(), 1e-9f);
    EXPECT_TRUE(On(loseGui));
    EXPECT_FALSE(game->weAreInMission);
    EXPECT_TRUE(On(points[1]));  // the lost mission's point is back at once
    EXPECT_TRUE(On(views[1]));
    // Only the lost mission's point is back; the other four wait for the continue.
    EXPECT_EQ(PointsOn(), 1);
    EXPECT_FALSE(On(missionObjs[1]));  // the script switches itself off

    ASSERT_TRUE(ContinueAfterLoss());
    EXPECT_EQ(Money(), 0);
    EXPECT_EQ(PointsOn(), 5);
    Seconds(1.5f);  // the slide-outs waited for time to run again
    EXPECT_EQ(panelTimer->localPosition(), Vec3(0, 60, 0));

    // After a loss the count, checkpoints, start volume and clock must all be as they were the
    // first time.
    TakeMission(1);
    EXPECT_EQ(Status(1), "0 /3");
    for (auto* cp : raceCheckpoints)
        EXPECT_TRUE(On(cp));
    EXPECT_TRUE(On(startTrigger));
    EXPECT_FALSE(timer->startTimer);
}

TEST_F(PlayThrough, StartTriggerCountsOnlyThePlayerLeavingAndOnlyOncePerStart) {
    TakeMission(1);
    // Set up like the player's car except for its tag, so leaving the start volume must not start
    // the clock.
    SceneObject* traffic = Create("TrafficCar");
    traffic->SetTag("car");
    traffic->AddComponent<Rigidbody>()->isKinematic = true;
    traffic->AddComponent<SphereCollider>();
    EnterTrigger(startTrigger, traffic);
    LeaveTrigger(traffic);
    EXPECT_FALSE(timer->startTimer);
    EXPECT_TRUE(On(startTrigger));

    Leave();
    EXPECT_TRUE(timer->startTimer);
    EXPECT_FALSE(On(startTrigger));
    Seconds(2);
    float left = timer->timeLeft;
    DriveThrough(startTrigger);  // switched off: no second start of the countdown
    // About 43 s remain. A second start would put 45 back on the clock, above this limit of 43.5.
    EXPECT_LT(timer->timeLeft, 45 - 1.5f);
    EXPECT_LE(timer->timeLeft, left);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PlayThrough, TimedCheckpointsWonWithoutEverLeavingTheStart) {
    TakeMission(1);
    // Moves the car straight from one checkpoint to the next without calling Leave; the three
    // frames give physics time to report each contact.
    for (auto* cp : raceCheckpoints) {
        car->SetPosition(cp->position());
        Frames(3);
    }
    EXPECT_FALSE(timer->startTimer);
    ExpectWinPanelAfterASecond(200);
}

TEST_F(PlayThrough, Delivery) {
    TakeMission(2);
    Leave();
    Seconds(1);
    EXPECT_TRUE(On(arrow));
    // The arrow stores a position and not the object, so a change of destination shows up in
    // targetCalc.
    EXPECT_EQ(arrow->GetComponent<Navigator>()->targetCalc, goods->position());
    EXPECT_FALSE(On(dropPoint));
    EXPECT_EQ(Status(2), "");
    DriveThrough(goods);
    EXPECT_TRUE(Logged("DeliveryGO"));
    EXPECT_FALSE(On(goods));
    EXPECT_TRUE(On(dropPoint));
    EXPECT_EQ(arrow->GetComponent<Navigator>()->targetCalc, dropPoint->position());
    // The car stays in the destination; the win counts from entering it.
    Drive(dropPoint);
    EXPECT_FALSE(On(arrow));
    ExpectWinPanelAfterASecond(300);
    ContinuePaid(300);
}

TEST_F(PlayThrough, FindTheCarInTime) {
    // Displaced and moving beforehand, so the checks below prove that the mission puts the car
    // back on its parking place and stops it.
    kolvak->SetPosition(Vec3(7, 7, 7));
    kolvak->GetComponent<Rigidbody>()->velocity = Vec3(3, 0, 0);
    TakeMission(3);
    Leave();
    EXPECT_EQ(Status(3), "Find Kolvak In City");
    EXPECT_EQ(kolvak->position(), kolvakParking->position());
    EXPECT_EQ(kolvak->GetComponent<Rigidbody>()->velocity, Vec3(0));
    EXPECT_FALSE(On(arrow));
    EXPECT_FALSE(On(carDelivery));
    EXPECT_FALSE(timer->startTimer);

    Drive(takePoint);
    // This line would appear in the log if the hub had no answer to a SwitchCar message.
    EXPECT_FALSE(Logged("SendMessage SwitchCar has no receiver on object \"Main\""));
    EXPECT_EQ(Status(3), "Gone Kolvak in 60 sec");
    EXPECT_FALSE(On(takePoint));
    EXPECT_TRUE(On(carDelivery));
    EXPECT_FALSE(On(container));
    EXPECT_TRUE(On(arrow));
    EXPECT_TRUE(timer->startTimer);
    // The clock starts at the contact itself, so a few frames may already have been taken off the
    // 60 s.
    EXPECT_NEAR(timer->timeLeft, 60, 0.1f);
    Leave();
    Seconds(0.7f);
    EXPECT_EQ(panelTimer->localPosition(), Vec3(0));

    Drive(carDelivery);
    EXPECT_EQ(Status(3), "");
    EXPECT_FALSE(timer->startTimer);
    EXPECT_FALSE(On(arrow));
    EXPECT_TRUE(game->isGameOver);
    ExpectWinPanelAfterASecond(400);
    ContinuePaid(400);
    // Switched off at the pickup and on again after the continue, ready for another attempt.
    EXPECT_TRUE(On(container));
}

TEST_F(PlayThrough, FindTheCarLostThenTakenAgain) {
    TakeMission(3);
    Leave();
    Drive(takePoint);
    Leave();
    // Brackets the 60 s limit: the mission still runs after 59.9 s and is over by 60.1 s.
    Seconds(59.9f);
    EXPECT_FALSE(game->isGameOver);
    Seconds(0.2f);
    EXPECT_TRUE(game->isGameOver);
    EXPECT_FALSE(On(arrow));
    Drive(carDelivery);  // too late, within the second before the lose panel: no win
    EXPECT_EQ(Status(3), "");
    Seconds(1);
    EXPECT_TRUE(On(loseGui));
    EXPECT_FALSE(On(winGui));
    EXPECT_FLOAT_EQ(TimeScale(), 1e-9f);
    EXPECT_FALSE(game->weAreInMission);
    EXPECT_EQ(PointsOn(), 0);  // this script leaves its point for the continue

    ASSERT_TRUE(ContinueAfterLoss());
    EXPECT_EQ(Money(), 0);
    EXPECT_TRUE(On(container));
    Seconds(1.5f);
    EXPECT_FALSE(On(missionObjs[3]));

    // Moved off its place once more, so that the second start has to bring it back.
    kolvak->SetPosition(Vec3(3, 0, 3));
    TakeMission(3);
    EXPECT_EQ(kolvak->position(), kolvakParking->position());
    EXPECT_TRUE(On(takePoint));
    EXPECT_TRUE(takeMarker->GetComponent<Renderer>()->enabled());
    EXPECT_FALSE(timer->startTimer);
    EXPECT_EQ(Status(3), "Find Kolvak In City");
}

TEST_F(PlayThrough, EscortAlongTheRoute) {
    TakeMission(4);
    Leave();
    EXPECT_EQ(Status(4), "Meet Your Girlfriend");
    EXPECT_TRUE(On(arrow));
    EXPECT_EQ(arrow->GetComponent<Navigator>()->targetCalc, girlTake->position());
    for (auto* r : route)
        EXPECT_FALSE(On(r));

    // Dynamic for the pickup, since the check below concerns the velocity of a body that physics
    // may move. It is kinematic again before the route, where the car is placed by position.
    car->GetComponent<Rigidbody>()->isKinematic = false;
    Drive(girlTake);
    EXPECT_EQ(car->GetComponent<Rigidbody>()->velocity, Vec3(0));  // stops dead
    EXPECT_EQ(Status(4), "drive girlfriend in the city");
    EXPECT_FALSE(On(girlTake));
    EXPECT_TRUE(On(route[0]));
    EXPECT_FALSE(On(route[1]));
    EXPECT_FALSE(On(route[2]));
    car->GetComponent<Rigidbody>()->isKinematic = true;

    // Each checkpoint switches itself off and the next one on, and the arrow follows. After the
    // last there is no next one, hence the test for i < 2; the way home opens instead.
    for (int i = 0; i < 3; ++i) {
        DriveThrough(route[i]);
        EXPECT_FALSE(On(route[i]));
        if (i < 2) {
            EXPECT_TRUE(On(route[i + 1]));
            EXPECT_EQ(arrow->GetComponent<Navigator>()->targetCalc, route[i + 1]->position());
        }
    }
    EXPECT_EQ(Status(4), "bring girlfriend to home");
    EXPECT_TRUE(On(girlHome));
    // A stray checkpoint contact past the end of the route leaves the way home as it is.
    missionObjs[4]->GetComponent<Mission>()->ObjectTriggered(route[2]);
    EXPECT_EQ(Status(4), "bring girlfriend to home");
    EXPECT_TRUE(On(girlHome));
    Drive(girlHome);
    EXPECT_EQ(Status(4), "");
    EXPECT_FALSE(On(arrow));
    ExpectWinPanelAfterASecond(500);
    ContinuePaid(500);
}

}  // namespace
}  // namespace kerb::test
