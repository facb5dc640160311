/*
 * Plays CarLights and BrokenLamp in a simulated world and judges them by what the scene shows:
 * lamp materials, active flags, logged warnings and the state of the horn's audio source.
 * CarLightsTest builds one car per test, presses its operations and steps frames, then reads the
 * lamps back through LeftLit and RightLit. Those helpers need a car, so BuildCar comes first in
 * the tests that use them. BrokenLampTest hangs two bulbs under one lamp and counts how often they
 * come on as time passes.
 */
#include <string>
#include <vector>

#include "car/broken_lamp.h"
#include "car/car_lights.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/platform/random.h"
#include "engine/render/renderer.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

class CarLightsTest : public TestWorld {
  protected:
    Material* on = world.assets().Add<Material>("LampOn");
    // Indicators light with this material and the other lamps with on, so a test can tell which of
    // the two was applied.
    Material* povorot = world.assets().Add<Material>("IndicatorOn");
    Material* off = world.assets().Add<Material>("LampOff");
    SceneObject* car = nullptr;
    CarLights* lights = nullptr;

    // The lamp becomes a child of car, so car must be set before the first call. It starts dark,
    // which makes a later change of material the work of CarLights.
    SceneObject* Lamp(const char* name) {
        SceneObject* o = Create(name, car);
        o->AddComponent<Renderer>()->SetMaterial(off);
        return o;
    }
    Material* Look(const ObjectRef& lamp) { return lamp->GetComponent<Renderer>()->material(); }

    // A car as the garage spawns it: four indicators, headlamp glass, two beams, brake and
    // reversing lamps, a horn.
    void BuildCar(float delay = 1.0f, bool withStopAndRear = true) {
        car = Create("PlayerCar");
        lights = car->AddComponent<CarLights>();
        lights->delay = delay;
        lights->lightOnMaterial = on;
        lights->lightOnMaterialPovorot = povorot;
        lights->lightOffMaterial = off;
        lights->backLeftLight = Lamp("BL");
        lights->backRightLight = Lamp("BR");
        lights->frontLeftLight = Lamp("FL");
        lights->frontRightLight = Lamp("FR");
        lights->frontLight = Lamp("Front");
        if (withStopAndRear) {
            lights->stopLight = Lamp("Stop");
            lights->rearLight = Lamp("Rear");
        }
        lights->spotlight1 = Create("Beam1", car);
        lights->spotlight2 = Create("Beam2", car);
        // The beams start switched off so that the first headlamp press has something visible to
        // turn on.
        lights->spotlight1->SetActive(false);
        lights->spotlight2->SetActive(false);
        auto* source = car->AddComponent<AudioSource>();
        lights->audioFx = source;
        lights->horn = world.assets().Add<AudioClip>("horn");
        // One frame lets CarLights start with all its links in place before a test presses
        // anything.
        Frames(1);
    }
    // Returns the state of the back lamp, but also checks that the front one wears the same
    // material, so a lamp left out of the blink fails here.
    bool LeftLit() {
        EXPECT_EQ(Look(lights->backLeftLight), Look(lights->frontLeftLight));
        return Look(lights->backLeftLight) == povorot;
    }
    bool RightLit() {
        EXPECT_EQ(Look(lights->backRightLight), Look(lights->frontRightLight));
        return Look(lights->backRightLight) == povorot;
    }
};

// A string of presses made in order on one car, with the three flags expected after the last
// press.
struct IndicatorCase {
    std::string presses;  // L left, R right, H hazard
    bool left, right, hazard;
};

// A button pressed twice switches itself off, and the hazard press lights both sides whatever was
// on. A side button pressed during the hazard ends it and keeps only its own side: HL leaves left,
// and HLL then leaves nothing.
TEST_F(CarLightsTest, IndicatorButtonsFollowTheStateMachine) {
    const IndicatorCase cases[] = {
        {"L", true, false, false},    {"LL", false, false, false},  {"LR", false, true, false},
        {"R", false, true, false},    {"RR", false, false, false},  {"RL", true, false, false},
        {"H", true, true, true},      {"HH", false, false, false},  {"HL", true, false, false},
        {"HR", false, true, false},   {"LH", true, true, true},     {"RHL", true, false, false},
        {"LHH", false, false, false}, {"HLL", false, false, false},
    };
    BuildCar();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presses);
        // One car serves all the cases, so the flags are cleared by hand or a case would begin
        // where the last one ended.
        lights->leftLightOn = lights->rightLightOn = lights->emergencyLightOn = false;
        for (char p : c.presses) {
            // Lights all four lamps by hand, so that darkness after the press can only come from
            // the press.
            for (auto* lamp : {&lights->backLeftLight, &lights->backRightLight,
                               &lights->frontLeftLight, &lights->frontRightLight})
                (*lamp)->GetComponent<Renderer>()->SetMaterial(povorot);
            // Any value other than delay would do. It shows that the press itself restarts the
            // timer.
            lights->time = 0.1f;
            const char* op = p == 'L'   ? "OnLeftLight"
                             : p == 'R' ? "OnRightLight"
                                        : "EmergencyLight";
            // Calling by name also proves that the operation is registered under that name.
            ASSERT_TRUE(lights->Call(op));
            // Every press darkens all four and restarts the period with its dark half.
            EXPECT_FALSE(LeftLit());
            EXPECT_FALSE(RightLit());
            EXPECT_FLOAT_EQ(lights->time, lights->delay);
        }
        EXPECT_EQ(lights->leftLightOn, c.left);
        EXPECT_EQ(lights->rightLightOn, c.right);
        EXPECT_EQ(lights->emergencyLightOn, c.hazard);
    }
}

// With a delay of 1 the period is 60 frames: dark up to about frame 30, lit up to about 60, then
// dark again. Frames 28 and 32 bracket the first change, 58 and 65 the second.
TEST_F(CarLightsTest, DelayOfOneBlinksDarkHalfThenLitHalf) {
    BuildCar(1.0f);
    lights->OnLeftLight();
    // Frame counts keep clear of the half and period boundaries (60 frames a second).
    Frames(15);
    EXPECT_FALSE(LeftLit());
    Frames(13);  // 28
    EXPECT_FALSE(LeftLit());
    Frames(4);  // 32
    EXPECT_TRUE(LeftLit());
    Frames(26);  // 58
    EXPECT_TRUE(LeftLit());
    Frames(7);  // 65: the second period, dark again
    EXPECT_FALSE(LeftLit());
    Frames(30);  // 95
    EXPECT_TRUE(LeftLit());
    EXPECT_FALSE(RightLit());
}

// The city pause slows game time to 1e-9: a lamp in its dark half stays dark and its
// timer stands still, then the blink goes on where it was.
TEST_F(CarLightsTest, BlinkHoldsOnTheCityPause) {
    BuildCar(1.0f);
    lights->OnLeftLight();
    Frames(15);
    ASSERT_FALSE(LeftLit());
    float held = lights->time;
    world.SetTimeScale(1e-9f);
    // Ten seconds at this scale add about 1e-8 seconds of game time, far inside the 1e-6 allowed
    // for the timer below.
    Seconds(10);
    EXPECT_FALSE(LeftLit());
    EXPECT_NEAR(lights->time, held, 1e-6);
    world.SetTimeScale(1);
    Frames(17);  // 32 frames of play in all: the lit half
    EXPECT_TRUE(LeftLit());
}

TEST_F(CarLightsTest, HazardRestartDarkensRightOneFrameBeforeLeft) {
    BuildCar(1.0f);
    lights->EmergencyLight();
    // Frame 40 lies in the lit half, so both sides are lit when the search for the restart begins.
    Frames(40);
    ASSERT_TRUE(LeftLit());
    ASSERT_TRUE(RightLit());
    int leftDark = -1, rightDark = -1;
    // Steps one frame at a time across the period's end near frame 60 and notes the first dark
    // frame of each side. The loop stops once the left is dark, by which time the right must have
    // been seen.
    for (int f = 41; f <= 80 && leftDark < 0; ++f) {
        Frames(1);
        if (rightDark < 0 && !RightLit()) rightDark = f;
        if (leftDark < 0 && !LeftLit()) leftDark = f;
    }
    // If the left went dark first, rightDark would still be -1 and the test stops here. If both
    // went in the same frame, the numbers would be equal and the next check fails.
    ASSERT_GT(rightDark, 0);
    EXPECT_EQ(leftDark, rightDark + 1);
}

TEST_F(CarLightsTest, ResetTurnLightDarkensButKeepsBlinking) {
    BuildCar(1.0f);
    lights->OnRightLight();
    // Frame 45 is in the middle of the lit half, so the next update paints the lamp lit again: the
    // reset changes the material but not the flag or the timer.
    Frames(45);
    ASSERT_TRUE(RightLit());
    lights->ResetTurnLight();
    EXPECT_FALSE(RightLit());
    EXPECT_TRUE(lights->rightLightOn);
    Frames(1);  // still in the lit half
    EXPECT_TRUE(RightLit());
}

TEST_F(CarLightsTest, HeadlampsToggleGlassAndBothBeams) {
    BuildCar();
    lights->FrontLight();
    EXPECT_TRUE(lights->frontLightOn);
    EXPECT_EQ(Look(lights->frontLight), on);
    EXPECT_TRUE(lights->spotlight1->activeSelf());
    EXPECT_TRUE(lights->spotlight2->activeSelf());
    // Headlamps do not touch the indicators.
    EXPECT_FALSE(LeftLit());
    lights->FrontLight();
    EXPECT_FALSE(lights->frontLightOn);
    EXPECT_EQ(Look(lights->frontLight), off);
    EXPECT_FALSE(lights->spotlight1->activeSelf());
    EXPECT_FALSE(lights->spotlight2->activeSelf());
}

TEST_F(CarLightsTest, BrakeAndReversingLampsFollowTheirArgument) {
    BuildCar();
    // Switches on through the registered names and off through direct calls, so both ways in are
    // covered.
    ASSERT_TRUE(lights->Call("StopMove", Value(true)));
    ASSERT_TRUE(lights->Call("RearMove", Value(true)));
    EXPECT_EQ(Look(lights->stopLight), on);
    EXPECT_EQ(Look(lights->rearLight), on);
    lights->StopMove(false);
    lights->RearMove(false);
    EXPECT_EQ(Look(lights->stopLight), off);
    EXPECT_EQ(Look(lights->rearLight), off);
}

// These two lamps are optional and their absence is silent, unlike a missing frontLight, which is
// logged at start.
TEST_F(CarLightsTest, CarWithoutBrakeOrReversingLampIgnoresThem) {
    BuildCar(1.0f, false);
    lights->StopMove(true);
    lights->RearMove(true);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(CarLightsTest, HornRestartsFromTheBeginning) {
    BuildCar();
    AudioSource* source = lights->audioFx.get();
    lights->Horn();
    // BuildCar gives the source no clip, so CarLights itself must have handed it the horn.
    EXPECT_EQ(source->clip, lights->horn);
    EXPECT_TRUE(source->isPlaying());
    Seconds(0.5f);
    EXPECT_GT(source->time(), 0.3f);
    lights->Horn();
    // The play count shows a fresh play, and the time near zero shows that it began again instead
    // of carrying on from half a second.
    EXPECT_EQ(source->playCount(), 2);
    EXPECT_LT(source->time(), 0.05f);
}

TEST_F(CarLightsTest, MissingLampIsReportedAtStartAndSkipped) {
    car = Create("BareCar");
    lights = car->AddComponent<CarLights>();
    lights->lightOffMaterial = off;
    Frames(1);
    EXPECT_TRUE(Logged("CarLights on \"BareCar\": frontLight has no lamp renderer"));
    lights->EmergencyLight();
    lights->FrontLight();
    lights->Horn();
    // Lets the hazard blink run on with no lamp to paint.
    Frames(60);
    EXPECT_TRUE(Logged("CarLights on \"BareCar\": no audioFx for the horn"));
}

class BrokenLampTest : public TestWorld {
  protected:
    SceneObject* lamp = nullptr;
    SceneObject* bulbA = nullptr;
    SceneObject* bulbB = nullptr;

    void SetUp() override {
        // The waits are random, so a fixed seed set before the lamp exists makes each run draw the
        // same ones.
        world.random().Seed(7);
        lamp = Create("StreetLamp");
        bulbA = Create("BulbA", lamp);
        bulbB = Create("BulbB", lamp);
        lamp->AddComponent<BrokenLamp>();
        Frames(1);
    }
    // Frames of the next `seconds` in which bulbA switched on.
    int Flickers(float seconds) {
        // Counts changes from off to on as seen at the end of each frame. Every sample also checks
        // that both bulbs are in step.
        int ons = 0;
        bool was = bulbA->activeSelf();
        for (int i = 0; i < int(seconds * 60); ++i) {
            Frames(1);
            EXPECT_EQ(bulbA->activeSelf(), bulbB->activeSelf());
            if (bulbA->activeSelf() && !was) ++ons;
            was = bulbA->activeSelf();
        }
        return ons;
    }
};

TEST_F(BrokenLampTest, FlickersForEverWithRandomWaits) {
    // Each cycle switches on twice and lasts between 1 and 5.6 seconds; waits of a frame
    // or less may be missed by sampling, so the lower bound is loose.
    int ons = Flickers(60);
    // Taking the longest cycle as 6 seconds, a minute holds 10 cycles of two switch-ons, so at
    // least 20.
    EXPECT_GE(ons, 2 * 60 / 6);
    // At one second a cycle, a minute holds 60 cycles or 120 switch-ons, with two more for a cycle
    // cut by the edge of the window.
    EXPECT_LE(ons, 2 * 60 + 2);
    EXPECT_GT(Flickers(30), 0);
}

TEST_F(BrokenLampTest, HoldsStillWhilePlayIsPaused) {
    world.SetTimeScale(1e-9f);
    bool a = bulbA->activeSelf();
    // Twenty seconds here are about 2e-8 seconds of game time, too little for the current wait to
    // run out.
    EXPECT_EQ(Flickers(20), 0);
    EXPECT_EQ(bulbA->activeSelf(), a);
    world.SetTimeScale(1);
    EXPECT_GT(Flickers(20), 0);
}

TEST_F(BrokenLampTest, ChildAddedLaterFlickersToo) {
    // Created after the lamp has started, so a list of children taken only at the start would miss
    // it.
    SceneObject* late = Create("Late", lamp);
    bool seenOff = false, seenOn = false;
    // Twenty seconds hold three whole cycles even at 5.6 seconds each, so both states must turn
    // up.
    for (int i = 0; i < 20 * 60; ++i) {
        Frames(1);
        (late->activeSelf() ? seenOn : seenOff) = true;
    }
    EXPECT_TRUE(seenOff);
    EXPECT_TRUE(seenOn);
}

}  // namespace
}  // namespace kerb::test
