/*
 * Drives the orbiting garage camera with queued touches and simulated time, and checks its angles,
 * its distance and its place relative to a target. The fixture sets up one camera and one target
 * and runs a first frame; each test then feeds touches one frame at a time or lets seconds pass.
 * In these tests x is the angle around the target and y the elevation, both in degrees. A moving
 * touch starts a manual hold that stops the automatic circling for a while.
 */
#include <gtest/gtest.h>

#include "engine/core/routine.h"
#include "engine/render/renderer.h"
#include "garage/mouse_orbit_improved.h"
#include "tests/support/test_world.h"

namespace kerb {
namespace {

class OrbitCameraTest : public test::TestWorld {
  protected:
    OrbitCameraTest() {
        target = Create("Car");
        target->SetPosition(Vec3(2, 0, 3));
        SceneObject* cam = Create("Camera");
        // The camera stays inactive until its rotation, target and pinch speed are set, so that it
        // is switched on with all of them in place. The 30 degree tilt becomes the starting
        // elevation.
        cam->SetActive(false);
        cam->SetRotation(Euler(30, 0, 0));
        cam->AddComponent<Camera>();
        orbit = cam->AddComponent<MouseOrbitImproved>();
        orbit->target = target;
        orbit->pinchSpeed = 1;
        cam->SetActive(true);
        Frames(1);
    }
    // Queues one frame's touches and runs that frame, so each call is a single input step.
    void Touches(std::vector<Touch> touches) {
        world.input().QueueTouches(std::move(touches));
        Frames(1);
    }
    static Touch Moved(int finger, Vec2 pos, Vec2 delta) {
        return Touch{finger, TouchPhase::Moved, pos, delta};
    }

    SceneObject* target = nullptr;
    MouseOrbitImproved* orbit = nullptr;
};

TEST_F(OrbitCameraTest, CirclesOneDegreeASecondLookingAtTheTargetAndStandsStillWhenPaused) {
    EXPECT_NEAR(orbit->y, 30, 1e-3f);
    const float x0 = orbit->x;
    Seconds(2);
    EXPECT_NEAR(orbit->x, x0 + 2, 0.05f);
    SceneObject& cam = orbit->gameObject();
    EXPECT_NEAR(glm::distance(cam.position(), target->position()), 1.5f, 1e-4f);
    // The dot product of two unit vectors is 1 only when the camera faces the target exactly.
    EXPECT_NEAR(glm::dot(cam.forward(), glm::normalize(target->position() - cam.position())), 1,
                1e-4f);

    // Stands for a pause: a second at this scale would turn the camera by about a billionth of a
    // degree, far below the tolerance.
    world.SetTimeScale(1e-9f);
    const float x1 = orbit->x;
    Seconds(1);
    EXPECT_NEAR(orbit->x, x1, 1e-5f);
}

// Resumes with the frame's due routines, after the update hooks and before the late ones.
class RoutineWatcher : public Component {
  public:
    MouseOrbitImproved* orbit = nullptr;
    float seenX = 0;
    Vec3 seenPosition{};
    void Watch() { StartRoutine(Loop()); }
    Routine Loop() {
        // Never returns; each pass waits for the next frame and then overwrites the last sample.
        for (;;) {
            co_await NextFrame();
            seenX = orbit->x;
            seenPosition = orbit->gameObject().position();
        }
    }
};

TEST_F(OrbitCameraTest, TurnsAndPlacesInTheFramesUpdate) {
    auto* watcher = Create("Watcher")->AddComponent<RoutineWatcher>();
    watcher->orbit = orbit;
    watcher->Watch();
    Frames(3);
    // Compared exactly, because both values should come from the same frame. If the camera turned
    // or moved in the late hooks, the watcher would still hold the values of the frame before.
    EXPECT_EQ(watcher->seenX, orbit->x);
    EXPECT_EQ(watcher->seenPosition, orbit->gameObject().position());
}

TEST_F(OrbitCameraTest, OneFingerTurnsByTheDragFactorsAndOnlyWhileMoving) {
    // Far enough from the limits of 10 and 80 that the vertical drag, 50 - 15 = 35, is not
    // clamped.
    orbit->y = 50;
    struct Case {
        TouchPhase phase;
        Vec2 delta;
        float dx, dy;
        bool hold;
    } cases[] = {
        {TouchPhase::Moved, {10, 0}, 35, 0, true},       {TouchPhase::Moved, {0, 10}, 0, -15, true},
        {TouchPhase::Stationary, {10, 10}, 0, 0, false}, {TouchPhase::Began, {10, 10}, 0, 0, false},
        {TouchPhase::Ended, {10, 10}, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The hold outlasts a touch, so it is cleared for each case. With the spin at 0, a change
        // in x can come only from the drag: 10 * 3.5 = 35 across, 10 * -1.5 = -15 in elevation.
        orbit->isManualRotate = false;
        orbit->spinSpeed = 0;
        const float x0 = orbit->x, y0 = orbit->y;
        Touches({Touch{0, c.phase, {100, 100}, c.delta}});
        EXPECT_NEAR(orbit->x - x0, c.dx, 1e-3f) << int(c.phase);
        EXPECT_NEAR(orbit->y - y0, c.dy, 1e-3f) << int(c.phase);
        EXPECT_EQ(orbit->isManualRotate, c.hold) << int(c.phase);
    }
}

TEST_F(OrbitCameraTest, ElevationStaysWithinItsLimits) {
    Touches({Moved(0, {0, 0}, {0, 100})});  // 150 degrees down
    EXPECT_FLOAT_EQ(orbit->y, 10);
    Touches({Moved(0, {0, 0}, {0, -100})});
    EXPECT_FLOAT_EQ(orbit->y, 80);

    struct Case {
        float angle, expected;
    } cases[] = {{-370, 10}, {-365, 10}, {365, 10}, {420, 60}, {450, 80}, {45, 45}, {-30, 10}};
    // A full turn is taken off before clamping: 420 becomes 60 and stays, 450 becomes 90 and is
    // cut to 80, and -370 becomes -10 and is raised to 10.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MouseOrbitImproved::ClampAngle(c.angle, 10, 80), c.expected) << c.angle;
}

TEST_F(OrbitCameraTest, PinchSpreadsAwayClosesInAndIgnoresParallelMoves) {
    orbit->pinchSpeed = 0.1f;
    // Stands for the finger spread of the frame before, against which the first pinch is judged.
    orbit->lastDist = 100;
    const float d0 = orbit->distance;
    // Spreading: 100 -> 120 apart, movements 20 apart, step 20 * 0.1 / 10.
    Touches({Moved(0, {-60, 0}, {-10, 0}), Moved(1, {60, 0}, {10, 0})});
    EXPECT_NEAR(orbit->distance, d0 + 0.2f, 1e-4f);
    // Turning about the midpoint at the same spread (120) counts as closing.
    Touches({Moved(0, {-36, -48}, {24, -48}), Moved(1, {36, 48}, {-24, 48})});
    // The movements differ by (48, -96), about 107.3 long, so the distance shrinks by about 1.07.
    // The spread has not grown, and that alone decides the direction.
    EXPECT_NEAR(orbit->distance, d0 + 0.2f - glm::length(Vec2(48, 96)) * 0.01f, 1e-4f);
    const float d1 = orbit->distance;
    // Moving both fingers alike changes nothing.
    Touches({Moved(0, {10, -60}, {10, 0}), Moved(1, {10, 60}, {10, 0})});
    EXPECT_FLOAT_EQ(orbit->distance, d1);
    // No zoom factor: no distance change, but the hold still starts.
    orbit->pinchSpeed = 0;
    orbit->isManualRotate = false;
    // The spread grows from 120 to 180 with just one finger moving, which is enough to start the
    // hold.
    Touches({Moved(0, {-90, 0}, {-30, 0}), Touch{1, TouchPhase::Stationary, {90, 0}, {0, 0}}});
    EXPECT_FLOAT_EQ(orbit->distance, d1);
    EXPECT_TRUE(orbit->isManualRotate);
    EXPECT_NEAR(glm::distance(orbit->gameObject().position(), target->position()), d1, 1e-4f);
}

TEST_F(OrbitCameraTest, CirclingResumesAboutFiveSecondsAfterTheLastMove) {
    Seconds(1);
    Drag({0, 0}, {40, 0}, 4);
    const float held = orbit->x;
    // The two waits bracket the five seconds: at 4.8 the angle must still be the held one, at 5.2
    // the circling must be running again.
    Seconds(4.8f);
    EXPECT_TRUE(orbit->isManualRotate);
    EXPECT_FLOAT_EQ(orbit->x, held);
    Seconds(0.4f);
    EXPECT_FALSE(orbit->isManualRotate);
    const float resumed = orbit->x;
    EXPECT_GT(resumed, held);
    Seconds(1);
    EXPECT_NEAR(orbit->x, resumed + 1, 0.03f);
}

TEST_F(OrbitCameraTest, WithoutATargetTheCameraIsLeftAlone) {
    orbit->target = nullptr;
    SceneObject& cam = orbit->gameObject();
    const Vec3 p = cam.position();
    const float x0 = orbit->x;
    // Neither the drag nor the second of circling after it may change the angle or the position.
    Touches({Moved(0, {0, 0}, {10, 0})});
    Seconds(1);
    EXPECT_EQ(cam.position(), p);
    EXPECT_EQ(orbit->x, x0);
}

}  // namespace
}  // namespace kerb
