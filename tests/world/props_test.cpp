/*
 * Checks small world props by their visible results after real frames: a spinner's yaw, a
 * scrolling material's offset, a car shadow's rotation and the actions a trigger zone calls.
 * Visibility is forced through the renderer's override, so no camera is needed. Spinners,
 * scrolling surfaces and the trigger zone are built inactive and switched on once their fields are
 * set, so they first run with complete data. Results are compared with a tolerance where they
 * depend on how many frames ran.
 */
#include <gtest/gtest.h>

#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "tests/support/test_world.h"
#include "world/car_shadow.h"
#include "world/hiding_transparent_material.h"
#include "world/moving_texture.h"
#include "world/rotate.h"
#include "world/universal_trigger.h"

namespace kerb {
namespace {

using test::TestWorld;

class PropsTest : public TestWorld {
  protected:
    // An object whose renderer sits on a child, as spinning props are usually built.
    SceneObject* Spinner(float speed, int visible) {
        // Kept inactive until speed and visibility are both set, so no frame sees a half-built
        // spinner.
        SceneObject* o = Create("Spinner");
        o->SetActive(false);
        o->AddComponent<Rotate>()->rotateSpeed = speed;
        SceneObject* body = Create("Body", o);
        body->AddComponent<Renderer>()->visibilityOverride = visible;
        o->SetActive(true);
        return o;
    }
    float Yaw(SceneObject* o) { return o->eulerAngles().y; }
};

TEST_F(PropsTest, RotateTurnsOnlyWhileSeenAndWithAPositiveSpeed) {
    struct Case {
        float speed;
        int visible;
        float yawAfterOneSecond;
    } cases[] = {{50, 1, 50}, {50, 0, 0}, {0, 1, 0}, {-20, 1, 0}, {90, 1, 90}};
    for (const Case& c : cases) {
        SceneObject* o = Spinner(c.speed, c.visible);
        Seconds(1);
        // Speed is in degrees per second, and at 90 one frame turns 1.5 degrees, so a frame more
        // or less still passes.
        EXPECT_NEAR(Yaw(o), c.yawAfterOneSecond, 2.0f)
            << "speed " << c.speed << " visible " << c.visible;
        world.Destroy(o);
        Frames(1);
    }
}

TEST_F(PropsTest, RotateFollowsTheRendererAsItComesAndGoesOffScreen) {
    // On a child, or on the spinner itself as the city's signs and packs have it (there an
    // off-screen spinner waits for the renderer's hook instead of asking every frame).
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "own renderer" : "child's renderer");
        SceneObject* o = Spinner(60, 0);
        Renderer* r = o->GetChild(0)->GetComponent<Renderer>();
        if (own) {
            o->SetActive(false);
            world.Destroy(o->GetChild(0));
            // Carried out now, so the child's renderer is gone before the spinner is activated
            // again; r pointed to it and is replaced on the next line.
            world.FlushDestroys();
            r = o->AddComponent<Renderer>();
            r->visibilityOverride = 0;
            o->SetActive(true);
        }
        Seconds(1);
        EXPECT_NEAR(Yaw(o), 0, 1e-3f);
        r->visibilityOverride = 1;
        Seconds(0.5f);
        // Half a second at 60 degrees per second is 30 degrees.
        EXPECT_NEAR(Yaw(o), 30, 1.5f);
        r->visibilityOverride = 0;
        Seconds(0.5f);
        EXPECT_NEAR(Yaw(o), 30, 1.5f);
        r->visibilityOverride = 1;
        Seconds(0.5f);
        // 60 and not 90: the half second spent off screen is not caught up.
        EXPECT_NEAR(Yaw(o), 60, 1.5f);
        // Another renderer, on screen, taken in place of the one that went out of view.
        r->visibilityOverride = 0;
        Frames(2);
        SceneObject* other = Create("Other");
        other->AddComponent<Renderer>()->visibilityOverride = 1;
        o->GetComponent<Rotate>()->rend = other->GetComponent<Renderer>();
        Frames(2);
        // Taken after the swap and its two frames, so the check below measures just the next half
        // second of turning.
        float before = Yaw(o);
        Seconds(0.5f);
        EXPECT_NEAR(Yaw(o), before + 30, 1.5f);
        world.Destroy(o);
        world.Destroy(other);
        Frames(1);
    }
}

class MovingTextureTest : public TestWorld {
  protected:
    // The river's renderer and the tests hold the same Material, so the scrolling can be read
    // straight from mat.
    void SetUp() override {
        mat = world.assets().Add<Material>("Water");
        SceneObject* o = Create("River");
        o->SetActive(false);
        rend = o->AddComponent<Renderer>();
        rend->materials = {mat};
        tex = o->AddComponent<MovingTexture>();
        o->SetActive(true);
    }
    Material* mat = nullptr;
    Renderer* rend = nullptr;
    MovingTexture* tex = nullptr;
};

TEST_F(MovingTextureTest, OffsetFollowsTotalGameTimeAndStopsWithADisabledRenderer) {
    Seconds(4);
    Vec2 off = mat->GetTextureOffset("_MainTex");
    EXPECT_EQ(off.x, 0);
    // The offset is a function of the clock, -0.5 per second, so it must match the world's time
    // closely; the next check makes sure that clock really reached about 4 s.
    EXPECT_NEAR(off.y, -0.5f * float(world.time()), 1e-4f);
    EXPECT_NEAR(off.y, -2.0f, 0.02f);

    rend->SetEnabled(false);
    Seconds(1);
    EXPECT_EQ(mat->GetTextureOffset("_MainTex"), off);

    rend->SetEnabled(true);
    // Nearly stopped, not zero: two real seconds add about 2e-9 s of game time.
    world.SetTimeScale(1e-9f);
    Seconds(2);
    // Game time is now 5 s, giving -2.5. The second spent disabled is included, so the texture
    // jumps to the clock's place when the renderer returns and does not resume from -2.0.
    EXPECT_NEAR(mat->GetTextureOffset("_MainTex").y, -2.5f, 0.02f);  // barely moves while paused
}

TEST_F(MovingTextureTest, HidingMaterialRemovesItOffScreenAndGivesItBackWithTheScrolling) {
    // Built again with the hider, starting off screen.
    SceneObject* o = Create("Glass");
    // The override is 0 before activation, so the hider's very first frame finds the glass off
    // screen.
    o->SetActive(false);
    auto* r = o->AddComponent<Renderer>();
    r->materials = {mat};
    r->visibilityOverride = 0;
    auto* scroll = o->AddComponent<MovingTexture>();
    o->AddComponent<HidingTransparentMaterial>();
    o->SetActive(true);
    Seconds(0.5f);
    EXPECT_EQ(r->material(), nullptr);

    r->visibilityOverride = 1;
    Frames(1);
    // The very same material must come back, one frame after the renderer is seen again, and the
    // scroller with it.
    EXPECT_EQ(r->material(), mat);
    EXPECT_TRUE(scroll->enabled());

    r->visibilityOverride = 0;
    Frames(1);
    EXPECT_EQ(r->material(), nullptr);
    EXPECT_FALSE(scroll->enabled());
    Seconds(1);  // the scroller has nothing to write to and stays off
    EXPECT_EQ(r->material(), nullptr);
}

class CarShadowTest : public TestWorld {
  protected:
    // The shadow is a child of the car and would inherit its roll; one frame runs with the car
    // still level before a test turns it.
    void SetUp() override {
        car = Create("Car");
        shadow = Create("Shadow", car);
        // A flat quad facing down, as shadows are laid.
        shadow->SetLocalRotation(Euler(90, 0, 0));
        shadow->AddComponent<CarShadow>();
        Frames(1);
    }
    SceneObject* car = nullptr;
    SceneObject* shadow = nullptr;
};

// Expected rotations put the car's heading or pitch in front of the flat pose: facing lays the
// quad down first, then the turn is applied about a world axis. For a car at yaw 45 and roll 30
// that leaves the 45 degree turn alone.
TEST_F(CarShadowTest, ShadowTurnsAndPitchesWithTheCarButNeverRolls) {
    Quat facing = Euler(90, 0, 0);
    struct Case {
        Vec3 carEuler;
        Quat expected;
    } cases[] = {
        {{0, 90, 0}, AngleAxis(90, kUp) * facing},       // a 90 degree turn turns it 90
        {{0, 0, 80}, facing},                            // on its side: still flat
        {{0, 45, 30}, AngleAxis(45, kUp) * facing},      // heading kept, roll dropped
        {{-20, 0, 0}, AngleAxis(-20, kRight) * facing},  // nose up pitches it
    };
    for (const Case& c : cases) {
        // Sets the whole rotation, so no case builds on the one before it.
        car->SetRotation(Euler(c.carEuler));
        Frames(1);
        // Compares the angle between whole rotations, because Euler angles are ambiguous at the
        // quad's 90 degree pitch.
        EXPECT_LT(AngleBetween(shadow->rotation(), c.expected), 0.5f)
            << c.carEuler.x << "," << c.carEuler.y << "," << c.carEuler.z;
    }
}

// Counts the actions a trigger's lists call.
class ActionLog : public Component {
  public:
    // Kept in call order, with the bound argument in the text, so one comparison proves order,
    // count and argument.
    std::vector<std::string> calls;
    void Enter(int n) { calls.push_back("enter " + std::to_string(n)); }
    void Exit() { calls.push_back("exit"); }

    KERB_DECLARE(ActionLog, KERB_OPS(Enter, Exit))
};

class UniversalTriggerTest : public TestWorld {
  protected:
    void SetUp() override {
        receiver = Create("Door")->AddComponent<ActionLog>();
        zone = Create("Zone");
        zone->SetActive(false);
        zone->AddComponent<BoxCollider>()->isTrigger = true;
        trigger = zone->AddComponent<UniversalTrigger>();
        // Bound as scene data is: through the type registry, target/type/operation/argument.
        const FieldInfo* enter = trigger->type().FindField("onTriggerEnter");
        const FieldInfo* exit = trigger->type().FindField("onTriggerExit");
        ObjectRef target(&receiver->gameObject());
        // The two entries differ just in their argument, 1 and 2, which makes the order of the
        // calls visible. The set call must succeed, or the trigger would stay unbound.
        EXPECT_TRUE(enter->set(
            *trigger,
            Value(Value::List{
                Value(Value::List{Value(target), Value("ActionLog"), Value("Enter"), Value(1)}),
                Value(Value::List{Value(target), Value("ActionLog"), Value("Enter"), Value(2)}),
            })));
        // Three items and no argument, as Exit takes none.
        EXPECT_TRUE(exit->set(
            *trigger,
            Value(Value::List{Value(Value::List{Value(target), Value(""), Value("Exit")})})));
        zone->SetActive(true);
    }
    SceneObject* Body(const std::string& tag) {
        SceneObject* o = Create(tag + "Body");
        o->SetTag(tag);
        // Kinematic, so gravity and contacts do not move the body between being placed and being
        // checked.
        o->AddComponent<Rigidbody>()->isKinematic = true;
        o->AddComponent<SphereCollider>();
        // Starts 500 units from the zone, which stays at the origin, so the entry comes from
        // EnterTrigger alone.
        o->SetPosition(Vec3(500, 0, 0));
        return o;
    }
    ActionLog* receiver = nullptr;
    SceneObject* zone = nullptr;
    UniversalTrigger* trigger = nullptr;
};

TEST_F(UniversalTriggerTest, DefaultTagRunsEntryListInOrderThenExitList) {
    EXPECT_EQ(trigger->colliderTag, "PlayerFPS");
    SceneObject* player = Body("PlayerFPS");
    EnterTrigger(zone, player);
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"enter 1", "enter 2"}));
    LeaveTrigger(player);
    // The log is not cleared in between, so this also shows that leaving did not run the entry
    // list again.
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"enter 1", "enter 2", "exit"}));
}

TEST_F(UniversalTriggerTest, OtherTagsAreIgnored) {
    // The last tag differs from the default just in letter case, so the match must be
    // case-sensitive. Bodies that have left stay in the world, far from the zone.
    for (const char* tag : {"Player", "Untagged", "playerfps"}) {
        SceneObject* other = Body(tag);
        EnterTrigger(zone, other);
        LeaveTrigger(other);
    }
    EXPECT_TRUE(receiver->calls.empty());
}

}  // namespace

// This file's own types, known by name as the game's are.
[[maybe_unused]] const bool kLocalTypes = kerb::test::RegisterTypes<ActionLog>();

}  // namespace kerb
