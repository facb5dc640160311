/*
 * Covers the three hubs that bring the stored car into play, and the Timer and Utils that scenes
 * use beside them. HubTest builds the full city scene round a GameController and follows spawn,
 * pause, countdown and light buttons through to the world clock, audio, HUD objects and car.
 * OtherHubsTest does the same for the spawning steps of GameController1 and GameController2. Both
 * fixtures fill a hub while it is switched off and then switch it on, because components start
 * working from that moment. The remaining tests run Utils alone in the world.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "car/car_lights.h"
#include "core/game_controller.h"
#include "core/game_controller1.h"
#include "core/game_controller2.h"
#include "core/hub_links.h"
#include "core/player_money.h"
#include "core/timer.h"
#include "core/utils.h"
#include "engine/audio/audio.h"
#include "engine/core/type_registry.h"
#include "engine/render/renderer.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "hud/gui_controller.h"
#include "tests/support/test_world.h"

namespace kerb {

// Stands in for the mission sequencer: counts the time-outs relayed to it.
class TimeOutCounter : public MissionTimeOut {
  public:
    // Counted and not just flagged, so that a time-out relayed twice shows up.
    int timeOuts = 0;
    void TimeIsOut() override { ++timeOuts; }

    KERB_DECLARE(TimeOutCounter, KERB_OPS(TimeIsOut))
};

namespace {

using test::TestWorld;

// Pause slows time almost to nothing instead of stopping it, so time-driven code keeps running
// with tiny steps.
constexpr float kPaused = 1e-9f;

class HubTest : public TestWorld {
  protected:
    SceneObject* hub = nullptr;
    GameController* gc = nullptr;
    Timer* timer = nullptr;
    GuiController* gui = nullptr;
    // Filled by BuildCity, which appends. A test that builds the scene more than once must clear
    // the list in between, or cars[0] would still be the first scene's car.
    std::vector<SceneObject*> cars;
    SceneObject* start = nullptr;
    VehicleCamera* cam = nullptr;
    SceneObject* pauseBtn = nullptr;
    SceneObject* pausePanel = nullptr;
    Text* timerText = nullptr;

    // The city hub as the scene builds it: hub tagged MAIN with its four components, three
    // cars, a start point, a camera and the HUD pieces the hub drives.
    void BuildCity(int carCount = 3) {
        for (int i = 0; i < carCount; ++i) {
            SceneObject* car = Create("Car" + std::to_string(i));
            // The cars stand 10 apart and the start point matches none of them, so a car found
            // there was moved by the hub.
            car->SetPosition(Vec3(float(i) * 10, 0, 0));
            cars.push_back(car);
        }
        start = Create("StartPoint");
        start->SetPosition(Vec3(5, 1, -7));
        start->SetRotation(Euler(0, 90, 0));
        cam = Create("Camera")->AddComponent<VehicleCamera>();

        SceneObject* hudRoot = Create("HUD");
        pauseBtn = Create("BtnPause", hudRoot);
        pausePanel = Create("PausePanel", hudRoot);
        // The running state is pause button shown and panel hidden; ExpectRunning relies on
        // starting from it.
        pausePanel->SetActive(false);
        SceneObject* timerObj = Create("TimerText", hudRoot);
        timerText = timerObj->AddComponent<Text>();
        SceneObject* moneyObj = Create("MoneyText", hudRoot);
        moneyObj->AddComponent<Text>();

        hub = Create("Hub");
        hub->SetTag("MAIN");
        // Stays off until every link below is set, since its components would otherwise wake with
        // empty fields.
        hub->SetActive(false);
        gc = hub->AddComponent<GameController>();
        timer = hub->AddComponent<Timer>();
        gui = hub->AddComponent<GuiController>();
        hub->AddComponent<PlayerMoney>();
        for (auto* c : cars)
            gc->cars.emplace_back(c);
        gc->startPoint = start;
        gc->cam = cam;
        gui->btnPause = pauseBtn;
        gui->pauseGui = pausePanel;
        gui->timerTxt = timerObj;
        gui->moneyTxt = moneyObj;
        hub->SetActive(true);
    }

    // Running and paused are each checked as a whole: flag, time scale, sound, button and panel
    // change together, and one left behind would put the HUD at odds with the game.
    void ExpectRunning() {
        EXPECT_FALSE(gc->isPause);
        EXPECT_EQ(world.timeScale(), 1.0f);
        EXPECT_FALSE(world.audio().paused());
        EXPECT_TRUE(pauseBtn->activeSelf());
        EXPECT_FALSE(pausePanel->activeSelf());
    }
    void ExpectPaused() {
        EXPECT_TRUE(gc->isPause);
        EXPECT_EQ(world.timeScale(), kPaused);
        EXPECT_TRUE(world.audio().paused());
        EXPECT_FALSE(pauseBtn->activeSelf());
        EXPECT_TRUE(pausePanel->activeSelf());
    }
};

// --- car spawn ------------------------------------------------------------------------

TEST_F(HubTest, SpawnsTheStoredCarAtTheStartPointAndHandsItToTheCamera) {
    // Stored before the hub starts; later changes would come too late for the spawn.
    store().SetInt("SelectedCarIndex", 2);
    BuildCity();
    Frames(1);
    ASSERT_EQ(gc->curCar.get(), cars[2]);
    EXPECT_FALSE(cars[0]->activeSelf());
    EXPECT_FALSE(cars[1]->activeSelf());
    EXPECT_TRUE(cars[2]->activeSelf());
    EXPECT_EQ(cars[2]->position(), start->position());
    EXPECT_LT(AngleBetween(cars[2]->rotation(), start->rotation()), 0.01f);
    EXPECT_EQ(cam->GetTarget(), cars[2]);
    EXPECT_FALSE(gc->weAreInMission);
}

TEST_F(HubTest, WithoutAStoredIndexCarZeroIsSpawned) {
    BuildCity();
    Frames(1);
    EXPECT_EQ(gc->curCar.get(), cars[0]);
    EXPECT_TRUE(cars[0]->activeSelf());
    // Falling back to car 0 does not write the index to the store.
    EXPECT_FALSE(store().HasKey("SelectedCarIndex"));
}

TEST_F(HubTest, AStoredIndexOutsideTheListFallsBackToCarZeroWithOneWarning) {
    // Tries one past the last index of three cars, and one below the first.
    for (int bad : {3, -1}) {
        // Each pass expects exactly one warning, so the log must not carry over the one before.
        Log::Clear();
        store().SetInt("SelectedCarIndex", bad);
        BuildCity();
        Frames(1);
        EXPECT_EQ(gc->curCar.get(), cars[0]) << bad;
        EXPECT_TRUE(cars[0]->activeSelf());
        ASSERT_EQ(Warnings().size(), 1u);
        EXPECT_NE(Warnings()[0].find("SelectedCarIndex " + std::to_string(bad)), std::string::npos)
            << Warnings()[0];
        EXPECT_EQ(store().GetInt("SelectedCarIndex"), bad);  // the save is not rewritten
        cars.clear();
    }
}

TEST_F(HubTest, StartingTheSceneRunsTimeAndSoundAgain) {
    // Sets up what a paused scene could leave behind, because time scale and sound belong to the
    // world and not to the scene.
    world.SetTimeScale(kPaused);
    world.audio().SetPaused(true);
    BuildCity();
    // Set before the first frame so that the hub's start has a flag to clear.
    gc->weAreInMission = true;
    Frames(1);
    EXPECT_EQ(world.timeScale(), 1.0f);
    EXPECT_FALSE(world.audio().paused());
    EXPECT_FALSE(gc->weAreInMission);
}

// --- pause ------------------------------------------------------------------------------

TEST_F(HubTest, PauseButtonAndEscapeToggleTimeSoundAndPanels) {
    BuildCity();
    Frames(1);
    gc->OnBtnPause();
    ExpectPaused();
    gc->OnBtnPause();
    ExpectRunning();

    ReleaseKey("Escape");
    ExpectPaused();
    Frames(3);  // the key counts in the frame it is released only
    ExpectPaused();
    ReleaseKey("Escape");
    ExpectRunning();
}

TEST_F(HubTest, PauseButtonAndEscapeAreRefusedWhileAMissionPanelIsUp) {
    BuildCity();
    Frames(1);
    // The mission panel's flag blocks the button and the key, but not OnBtnContinue, which the
    // panel itself needs to work.
    gc->SetIsGameOver(true);
    gc->OnBtnPause();
    ReleaseKey("Escape");
    ExpectRunning();

    // Continue toggles whatever the mission state.
    gc->OnBtnContinue();
    ExpectPaused();
    gc->OnBtnContinue();
    ExpectRunning();
}

TEST_F(HubTest, MissionTimeStopsLeaveSoundAndPauseFlagAlone) {
    BuildCity();
    Frames(1);
    // Missions stop only the clock. Sound goes on and isPause stays false, so this stop is not the
    // player's pause.
    gc->PauseTime();
    EXPECT_EQ(world.timeScale(), kPaused);
    EXPECT_FALSE(world.audio().paused());
    EXPECT_FALSE(gc->isPause);
    gc->UnpauseTime();
    EXPECT_EQ(world.timeScale(), 1.0f);
}

TEST_F(HubTest, RestartAndMenuLeaveThePausedSceneRunning) {
    for (const char* name : {"Loading", "Menu"})
        world.scenes().Register(name, [name](World& w, std::string*) {
            // The lambda holds its own copy of name, because it runs later, when the loop variable
            // is gone.
            w.CreateObject(std::string(name) + "Root");
            return true;
        });
    for (bool toMenu : {false, true}) {
        const char* scene = toMenu ? "Menu" : "Loading";
        BuildCity();
        Frames(1);
        // Leaves from the paused state, the case where a slow clock and silent audio could follow
        // into the next scene.
        gc->OnBtnPause();
        ASSERT_TRUE(gc->isPause);
        if (toMenu)
            gc->OnBtnMenu();
        else
            gc->OnBtnRestart();
        // The new scene is in place only after the next frame.
        Frames(1);
        EXPECT_EQ(world.activeSceneName(), scene);
        EXPECT_EQ(world.timeScale(), 1.0f) << scene;
        EXPECT_FALSE(world.audio().paused()) << scene;
        // These pointers belong to the scene just left and must not be used by the next pass.
        cars.clear();
    }
}

TEST_F(HubTest, ResetLiftsTheCarByOneOnEveryAxisAndSetsItUpright) {
    BuildCity();
    Frames(1);
    SceneObject* car = cars[0];
    car->SetPosition(Vec3(3, -2, 8));
    car->SetRotation(Euler(170, 45, -80));
    // The car moves by one along x, y and z, not just upwards: (3, -2, 8) becomes (4, -1, 9). Its
    // whole rotation is dropped, heading included.
    gc->OnBtnReset();
    EXPECT_EQ(car->position(), Vec3(4, -1, 9));
    EXPECT_LT(AngleBetween(car->rotation(), Identity()), 0.01f);
}

TEST_F(HubTest, AdsOnlyOutsideMissions) {
    BuildCity();
    Frames(1);
    EXPECT_TRUE(gc->CanShowAds());
    gc->weAreInMission = true;
    EXPECT_FALSE(gc->CanShowAds());
}

// --- countdown --------------------------------------------------------------------------

TEST_F(HubTest, CountdownReachingExactlyZeroTimesOutOnceAndShowsZero) {
    BuildCity();
    auto* seq = Create("Missions")->AddComponent<TimeOutCounter>();
    // The hub passes the timer's time-out on to this component, which is linked before the first
    // frame.
    gc->missionsController = seq;
    Frames(1);
    // Two frames' worth of time: one frame leaves exactly kFrame, the next exactly 0. Doubling and
    // halving are exact in floating point, so plain equality holds.
    gc->StartTimer(2 * test::kFrame);
    Frames(1);
    EXPECT_EQ(timer->timeLeft, test::kFrame);
    EXPECT_TRUE(timer->startTimer);
    EXPECT_EQ(seq->timeOuts, 0);
    Frames(1);  // lands on 0 exactly
    EXPECT_FALSE(timer->startTimer);
    EXPECT_EQ(timer->timeLeft, 0.0f);
    EXPECT_EQ(seq->timeOuts, 1);
    EXPECT_EQ(timerText->text(), "00.00");
    // Further frames must not time out again, as the timer has switched itself off.
    Frames(5);
    EXPECT_EQ(seq->timeOuts, 1);

    // A bare start after a time-out has nothing left to count.
    timer->StartTimer();
    Frames(1);
    // With timeLeft still 0, the next frame times out again at once and the count goes to 2.
    EXPECT_EQ(seq->timeOuts, 2);
    EXPECT_FALSE(timer->startTimer);
}

TEST_F(HubTest, CountdownTextHasTwoIntegerDigitsAndTwoDecimals) {
    BuildCity();
    Frames(1);
    // One frame is counted off before the text is read, so each start has a frame added: 5.5 shows
    // as 05.50. The decimals are rounded, 125.257 to 125.26, and the integer part may outgrow its
    // two digits.
    const std::pair<float, const char*> cases[] = {{5.5f + test::kFrame, "05.50"},
                                                   {125.257f + test::kFrame, "125.26"},
                                                   {10 + test::kFrame, "10.00"}};
    for (auto [start, shown] : cases) {
        gc->StartTimer(start);
        Frames(1);
        EXPECT_EQ(timerText->text(), shown);
    }
}

TEST_F(HubTest, StoppedCountdownKeepsItsValueAndText) {
    BuildCity();
    Frames(1);
    gc->StartTimer(20);
    Seconds(1);
    gc->StopTimer();
    // Taken after the stop, so two more seconds must change neither the number nor the text.
    float left = timer->timeLeft;
    std::string shown = timerText->text();
    Seconds(2);
    EXPECT_EQ(timer->timeLeft, left);
    EXPECT_EQ(timerText->text(), shown);
    // Starting without a value goes on from the time left, whereas the hub's StartTimer sets a new
    // one.
    timer->StartTimer();
    Frames(1);
    EXPECT_LT(timer->timeLeft, left);
}

TEST_F(HubTest, CountdownBarelyMovesWhilePaused) {
    BuildCity();
    Frames(1);
    gc->StartTimer(10);
    gc->OnBtnPause();
    Seconds(30);
    // Thirty paused seconds amount to about 3e-8 seconds of game time. The countdown stays
    // switched on and resumes with the clock.
    EXPECT_NEAR(timer->timeLeft, 10.0f, 1e-5f);
    EXPECT_TRUE(timer->startTimer);
}

TEST_F(HubTest, TimeOutWithoutASequencerIsIgnored) {
    BuildCity();
    Frames(1);
    // A tenth of a second is six frames, so half a second runs well past the time-out with no
    // missionsController linked.
    gc->StartTimer(0.1f);
    Seconds(0.5f);
    EXPECT_FALSE(timer->startTimer);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(timerText->text(), "00.00");
}

// --- light and horn buttons ----------------------------------------------------------

TEST_F(HubTest, LightAndHornButtonsReachTheCarsLights) {
    BuildCity();
    Material* off = world.assets().Add<Material>("off");
    Material* lit = world.assets().Add<Material>("lit");
    SceneObject* car = cars[0];
    // Switched off while its lights are linked, so CarLights starts only when the hub spawns the
    // car.
    car->SetActive(false);
    auto* lights = car->AddComponent<CarLights>();
    SceneObject* lamp = Create("BackLeft", car);
    lamp->AddComponent<Renderer>()->materials = {lit};
    lights->backLeftLight = lamp;
    lights->lightOffMaterial = off;
    auto* horn = car->AddComponent<AudioSource>();
    horn->clip = world.assets().Add<AudioClip>("horn");
    lights->audioFx = horn;
    Frames(1);  // spawns car 0, which starts its lights

    gc->OnBtnOnLeftLight();
    EXPECT_TRUE(lights->leftLightOn);
    gc->OnBtnOnRightLight();
    EXPECT_TRUE(lights->rightLightOn);
    EXPECT_FALSE(lights->leftLightOn);
    gc->OnBtnEmergencyLight();
    EXPECT_TRUE(lights->emergencyLightOn);
    gc->OnBtnFrontLight();
    EXPECT_TRUE(lights->frontLightOn);
    gc->OnBtnHorn();
    EXPECT_EQ(horn->playCount(), 1);
    // The hazard press left the lamp dark, so it is lit again to make the next press visible.
    lamp->GetComponent<Renderer>()->SetMaterial(lit);
    gc->OnBtnOffLeftRightLight();
    EXPECT_EQ(lamp->GetComponent<Renderer>()->material(), off);
    EXPECT_TRUE(lights->emergencyLightOn);  // flags stay
}

TEST_F(HubTest, LightButtonsWithoutLightsOrCarWarnAndCarryOn) {
    BuildCity();
    Frames(1);
    gc->OnBtnHorn();
    ASSERT_EQ(Warnings().size(), 1u);
    // The warning names the car, so the reader can tell which one lacks its lights.
    EXPECT_NE(Warnings()[0].find("Car0"), std::string::npos) << Warnings()[0];
    // From here there is no car at all, and each handler must still return after one warning.
    gc->curCar = nullptr;
    for (const char* op : {"OnBtnOnLeftLight", "OnBtnOnRightLight", "OnBtnEmergencyLight",
                           "OnBtnOffLeftRightLight", "OnBtnFrontLight", "OnBtnHorn"})
        EXPECT_TRUE(gc->Call(op)) << op;
    // One warning from the first horn press and one from each of the six calls.
    EXPECT_EQ(Warnings().size(), 7u);
}

// --- the other hubs ---------------------------------------------------------------------

class OtherHubsTest : public TestWorld {
  protected:
    std::vector<SceneObject*> cars;
    SceneObject* start = nullptr;
    VehicleCamera* cam = nullptr;

    // Only what the smaller hubs use: cars, a start point and a camera, with no HUD.
    void Scene(int carCount = 3) {
        for (int i = 0; i < carCount; ++i)
            cars.push_back(Create("Car" + std::to_string(i)));
        start = Create("StartPoint");
        start->SetPosition(Vec3(-4, 0, 12));
        start->SetRotation(Euler(0, -30, 0));
        cam = Create("Camera")->AddComponent<VehicleCamera>();
    }
    // Works for a hub type with cars, startPoint and cam fields. Switching on comes last because
    // GameController1 places its car at that very moment and needs all three set.
    template <class H>
    H* Hub() {
        SceneObject* o = Create("Hub");
        o->SetActive(false);
        auto* h = o->template AddComponent<H>();
        for (auto* c : cars)
            h->cars.emplace_back(c);
        h->startPoint = start;
        h->cam = cam;
        o->SetActive(true);
        return h;
    }
};

TEST_F(OtherHubsTest, ReducedHubPlacesTheCarWhenCreatedAndLogsTheIndex) {
    // A negative number stands for nothing stored. That pass must run first, since the second one
    // writes the key.
    for (auto [stored, expected] : {std::pair{-2, 0}, {1, 1}}) {
        Log::Clear();
        cars.clear();
        if (stored >= 0) store().SetInt("SelectedCarIndex", stored);
        Scene();
        auto* h = Hub<GameController1>();  // no frame needed
        ASSERT_EQ(h->curCar.get(), cars[expected]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(cars[i]->activeSelf(), i == expected);
        EXPECT_EQ(cars[expected]->position(), start->position());
        EXPECT_EQ(cam->GetTarget(), cars[expected]);
        // The hub logs the index it used, which is 0 when none was stored.
        EXPECT_TRUE(Logged("selCarIndex " + std::to_string(stored < 0 ? 0 : stored)));
    }
}

TEST_F(OtherHubsTest, FreeRideHubShowsTheCarPointsTheCameraThenPlacesIt) {
    store().SetInt("SelectedCarIndex", 1);
    Scene();
    cars[1]->SetActive(false);
    // Puts the car far from the start point, so the test can see in which step it is moved.
    cars[1]->SetPosition(Vec3(50, 0, 0));
    auto* h = Hub<GameController2>();
    // With the component disabled, only the calls below act. They must keep this order: Load sets
    // the index that ShowCar uses, and SetCam and SetCarPosAndRot work on the car it picked.
    h->SetEnabled(false);  // its steps are walked one by one below

    h->Load();
    EXPECT_EQ(h->selCarIndex, 1);
    h->ShowCar();
    EXPECT_FALSE(cars[0]->activeSelf());
    EXPECT_TRUE(cars[1]->activeSelf());
    h->SetCam();
    // The camera learns of the car while the car is still where the scene put it.
    EXPECT_EQ(cam->GetTarget(), cars[1]);
    EXPECT_EQ(cars[1]->position(), Vec3(50, 0, 0));
    h->SetCarPosAndRot();
    EXPECT_EQ(cars[1]->position(), start->position());
    EXPECT_LT(AngleBetween(cars[1]->rotation(), start->rotation()), 0.01f);
    EXPECT_EQ(h->GetCurCar(), cars[1]);
}

TEST_F(OtherHubsTest, FreeRideHubRunsItsStepsBeforeTheFirstFrame) {
    Scene();
    auto* h = Hub<GameController2>();
    // The same four steps now run on their own, with the results in place by the end of one frame.
    Frames(1);
    EXPECT_EQ(h->selCarIndex, 0);
    EXPECT_TRUE(cars[0]->activeSelf());
    EXPECT_FALSE(cars[2]->activeSelf());
    EXPECT_EQ(cam->GetTarget(), cars[0]);
    EXPECT_EQ(cars[0]->position(), start->position());
}

TEST_F(OtherHubsTest, EmptyCarListsWarnWithoutSpawning) {
    Scene(0);
    // With no car to pick, each hub warns and leaves the current car and the camera target empty,
    // which makes two warnings for the two hubs.
    Hub<GameController1>();
    auto* h2 = Hub<GameController2>();
    Frames(1);
    EXPECT_EQ(h2->GetCurCar(), nullptr);
    EXPECT_EQ(cam->GetTarget(), nullptr);
    EXPECT_EQ(Warnings().size(), 2u);
}

// --- scene actions ----------------------------------------------------------------------

TEST_F(TestWorld, UtilsSetTimeScalePausesSoundBelowOneHalf) {
    auto* u = Create("Buttons")->AddComponent<Utils>();
    // Sound stops strictly below 0.5: 0.49 pauses it and 0.5 does not. A later call with a higher
    // scale brings it back.
    const std::pair<float, bool> cases[] = {
        {0, true}, {0.49f, true}, {0.5f, false}, {1, false}, {1e-9f, true}};
    for (auto [scale, paused] : cases) {
        u->SetTimeScale(scale);
        EXPECT_EQ(world.timeScale(), scale);
        EXPECT_EQ(world.audio().paused(), paused) << scale;
    }
}

TEST_F(TestWorld, UtilsLoadsAndRestartsScenesByName) {
    int builds = 0;
    // Counts how often the scene is built: the first load makes one and the restart another, even
    // though the name stays City.
    world.scenes().Register("City", [&](World& w, std::string*) {
        ++builds;
        w.CreateObject("Buttons")->AddComponent<Utils>();
        return true;
    });
    world.scenes().Register("Garage", [](World&, std::string*) { return true; });
    ASSERT_TRUE(world.LoadSceneNow("City"));
    // The Utils object is looked up afresh each time, since a restart replaces the one found
    // before.
    world.FindObjectOfType<Utils>()->RestartScene();
    Frames(1);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(world.activeSceneName(), "City");
    world.FindObjectOfType<Utils>()->LoadScene("Garage");
    // The nameless request only warns and must not cancel the load of Garage already asked for.
    world.FindObjectOfType<Utils>()->LoadScene("");  // a button without a name
    Frames(1);
    EXPECT_EQ(world.activeSceneName(), "Garage");
    EXPECT_TRUE(Logged("Utils on \"Buttons\": LoadScene without a scene name"));
}

}  // namespace

// This file's own types, known by name as the game's are.
[[maybe_unused]] const bool kLocalTypes = kerb::test::RegisterTypes<TimeOutCounter>();

}  // namespace kerb
