/*
 * Tests the pickup cube and the direction arrow in small scenes built by hand. The cube tests move
 * tagged bodies in and out of its trigger, then read what a receiver higher up was sent and
 * whether the cube still shows. The arrow tests set a target, let game time pass and measure how
 * far the arrow has turned.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "missions/check_cube.h"
#include "missions/navigator.h"
#include "tests/support/test_world.h"
#include "world/rotate.h"

namespace kerb {
namespace {

using test::TestWorld;

// Stands in for whatever sits two levels above a cube.
class CubeReceiver : public Component {
  public:
    // Keeps every report in order of arrival, so tests can check how many came as well as what
    // they carried.
    std::vector<ObjectRef> got;
    void CheckCubeTriggered(SceneObject* o) { got.push_back(o); }

    // Listed as an operation because the message arrives by name, not through a call on this
    // class.
    KERB_DECLARE(CubeReceiver, KERB_OPS(CheckCubeTriggered))
};

class CheckCubeTest : public TestWorld {
  protected:
    void SetUp() override {
        root = Create("Prizes");
        // The tree is Prizes, Pack, Cube, Sparkle. It stays off until complete, so all its
        // components come on together with their neighbours in place.
        root->SetActive(false);
        receiver = root->AddComponent<CubeReceiver>();
        pack = Create("Pack", root);
        pack->SetPosition(Vec3(20, 0, 0));
        spin = pack->AddComponent<Rotate>();
        cubeObj = Create("Cube", pack);
        rend = cubeObj->AddComponent<Renderer>();
        // Makes the renderer count as on screen without a camera; a test sets 0 to play the
        // off-screen case.
        rend->visibilityOverride = 1;
        cubeObj->AddComponent<BoxCollider>()->isTrigger = true;
        cube = cubeObj->AddComponent<CheckCube>();
        deco = Create("Sparkle", cubeObj);
        root->SetActive(true);
        player = Body("Player");
        Frames(2);
    }
    SceneObject* Body(const std::string& tag) {
        SceneObject* o = Create(tag + "Car");
        o->SetTag(tag);
        o->AddComponent<Rigidbody>()->isKinematic = true;
        o->AddComponent<SphereCollider>();
        // Far from the cube at x = 20, so a new body touches nothing until a test moves it.
        o->SetPosition(Vec3(-500, 0, 0));
        return o;
    }
    bool Shown() { return rend->enabled() && deco->activeSelf(); }

    SceneObject *root, *pack, *cubeObj, *deco, *player;
    CubeReceiver* receiver;
    Rotate* spin;
    Renderer* rend;
    CheckCube* cube;
};

TEST_F(CheckCubeTest, PlayerReportsOnceHidesAndComesBackASecondAfterLeaving) {
    EnterTrigger(cubeObj, player);
    ASSERT_EQ(receiver->got.size(), 1u);
    EXPECT_EQ(receiver->got[0].get(), pack);  // the cube's parent is the argument
    EXPECT_TRUE(cube->triggered);
    EXPECT_FALSE(rend->enabled());
    EXPECT_FALSE(deco->activeSelf());

    LeaveTrigger(player);
    EnterTrigger(cubeObj, player);  // back before the restore: ignored
    EXPECT_EQ(receiver->got.size(), 1u);
    LeaveTrigger(player);
    // The restore takes one second: 0.8 s is too early and 1.1 s is past it, with room for the
    // frames spent moving the car.
    Seconds(0.8f);
    EXPECT_FALSE(Shown());
    Seconds(0.3f);
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(cube->triggered);

    EnterTrigger(cubeObj, player);
    EXPECT_EQ(receiver->got.size(), 2u);
}

TEST_F(CheckCubeTest, RestoreAskedWhileSwitchedOffHappensOnceItIsOn) {
    EnterTrigger(cubeObj, player);
    LeaveTrigger(player);
    pack->SetActive(false);  // the restore routine ends with the object
    cube->Restore();
    Seconds(2);
    EXPECT_FALSE(rend->enabled());
    pack->SetActive(true);
    // The two seconds spent switched off did not restore the cube; 1.1 s of being on is enough.
    Seconds(1.1f);
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(cube->triggered);
}

TEST_F(CheckCubeTest, OnlyThePlayerCounts) {
    // Built exactly like the player's body, so the tag alone makes the difference.
    SceneObject* other = Body("car");
    EnterTrigger(cubeObj, other);
    LeaveTrigger(other);
    EXPECT_TRUE(receiver->got.empty());
    EXPECT_TRUE(Shown());
}

TEST_F(CheckCubeTest, OffScreenStopsTheSpinAndTheDecoration) {
    EXPECT_TRUE(spin->enabled());
    rend->visibilityOverride = 0;
    Frames(1);
    EXPECT_FALSE(spin->enabled());
    EXPECT_FALSE(deco->activeSelf());
    rend->visibilityOverride = 1;
    Frames(1);
    EXPECT_TRUE(spin->enabled());
    EXPECT_TRUE(deco->activeSelf());
}

TEST_F(CheckCubeTest, MissingReceiverIsReportedAndTheCubeStillHides) {
    // The receiver is switched off and removed, and a frame passes, before the contact, so the
    // message finds nobody on Prizes.
    receiver->SetEnabled(false);
    world.Destroy(receiver);
    Frames(1);
    EnterTrigger(cubeObj, player);
    EXPECT_TRUE(Logged("SendMessage CheckCubeTriggered has no receiver on object \"Prizes\""));
    EXPECT_FALSE(rend->enabled());
}

class NavigatorTest : public TestWorld {
  protected:
    void SetUp() override {
        arrow = Create("Arrow");
        nav = arrow->AddComponent<Navigator>();
        target = Create("Target");
        target->SetPosition(Vec3(50, 0, 0));  // 90 degrees to the right
        Frames(1);
    }
    // The angle from the starting direction, 0 to pi, the same for left and right turns. Rounding
    // can push the dot product of two unit vectors just past 1, where acos gives NaN, hence the
    // clamp.
    float TurnedRadians() {
        return std::acos(std::clamp(glm::dot(arrow->forward(), kForward), -1.0f, 1.0f));
    }
    SceneObject *arrow, *target;
    Navigator* nav;
};

TEST_F(NavigatorTest, TurnsAtMostSevenRadiansPerSecondOfGameTime) {
    nav->SetTarget(target);
    double t0 = world.time();
    Seconds(0.1f);
    // Uses the time that really passed, since Seconds may not land on exactly 0.1. For 0.1 s the
    // turn must lie between 0.56 and 0.84 rad, which allows 0.02 s either way.
    float elapsed = float(world.time() - t0);
    EXPECT_LE(TurnedRadians(), 7 * (elapsed + 0.02f) + 1e-3f);
    EXPECT_GE(TurnedRadians(), 7 * (elapsed - 0.02f) - 1e-3f);
    // A quarter turn of 1.571 rad at 7 rad/s takes about 0.23 s, so 0.4 s in all is ample.
    Seconds(0.3f);
    EXPECT_LT(glm::distance(arrow->forward(), kRight), 1e-3f);
    EXPECT_NEAR(glm::length(arrow->forward()), 1, 1e-4f);
}

TEST_F(NavigatorTest, KeepsThePositionTheTargetHadWhenItWasSet) {
    nav->SetTarget(target);
    // Moved to the opposite side, so an arrow that followed the object would end up facing left.
    target->SetPosition(Vec3(-50, 0, 0));
    Seconds(1);
    EXPECT_EQ(nav->targetCalc, Vec3(50, 0, 0));
    EXPECT_LT(glm::distance(arrow->forward(), kRight), 1e-3f);
}

TEST_F(NavigatorTest, StandsStillWhileTheCityIsPausedAndTurnsRoundFromStraightBehind) {
    // Directly behind is the awkward case, because opposite directions do not fix an axis to turn
    // about. The half turn takes about 0.45 s once time runs.
    target->SetPosition(Vec3(0, 0, -50));
    nav->SetTarget(target);
    world.SetTimeScale(1e-9f);
    Seconds(2);
    EXPECT_LT(TurnedRadians(), 1e-3f);
    world.SetTimeScale(1);
    Seconds(1);
    EXPECT_LT(glm::distance(arrow->forward(), Vec3(0, 0, -1)), 1e-3f);
}

}  // namespace

// This file's own types, known by name as the game's are.
[[maybe_unused]] const bool kLocalTypes = kerb::test::RegisterTypes<CubeReceiver>();

}  // namespace kerb
