/*
 * Checks the on-screen steering wheel, the debug line that reads it and the settings panel that
 * chooses the control type. Pointer events enter through the picture's EventTrigger, the wheel
 * turns them into an angle over the following frames, and the angle divided by 500 goes out as a
 * message that WheelInputProbe records. The panel saves its choice under ControlType and, on OK,
 * sends it to the object tagged MAIN, where a wheel stays active for type 2 and goes inert for 0
 * and 1. Most checks therefore follow a fixed order: event, frame, then angle, message and
 * opacity.
 */
#include <cmath>
#include <string>
#include <vector>

#include "car/debug_info.h"
#include "car/steering_wheel.h"
#include "car/toggle_controls.h"
#include "engine/core/type_registry.h"
#include "engine/ui/widgets.h"
#include "tests/support/test_world.h"

namespace kerb::test {

// Stands in for the vehicle package's reader of the wheel's input.
class WheelInputProbe : public Component {
  public:
    // Keeps each message in order of arrival, so tests can check how many were sent and not just
    // the last value.
    std::vector<float> inputs;
    void SetWheelInput(float v) { inputs.push_back(v); }

    KERB_DECLARE(WheelInputProbe, KERB_OPS(SetWheelInput))
};

}  // namespace kerb::test

using kerb::test::WheelInputProbe;

namespace kerb::test {
namespace {

// Where the picture stands on the canvas. Pointer positions in the tests are offsets from it.
const Vec2 kCenter(400, 200);

class SteeringWheelTest : public TestWorld {
  protected:
    SceneObject* picture = nullptr;
    SteeringWheel* wheel = nullptr;
    WheelInputProbe* probe = nullptr;

    void SetUp() override {
        SceneObject* canvas = Create("Canvas");
        picture = Create("WheelPicture", canvas);
        picture->SetLocalPosition(Vec3(kCenter, 0));
        // The picture gets all its parts before the wheel's first frame, so they are there when
        // the wheel starts.
        picture->AddComponent<Image>();
        picture->AddComponent<CanvasGroup>();
        picture->AddComponent<EventTrigger>();
        SceneObject* controller = Create("WheelController", canvas);
        wheel = controller->AddComponent<SteeringWheel>();
        wheel->steeringWheel = picture->GetComponent<Image>();
        // The probe sits on the wheel's own object, which is where the wheel's message arrives.
        probe = controller->AddComponent<WheelInputProbe>();
        Frames(1);
        // Drops whatever the starting frame sent, so each test counts messages from nothing.
        probe->inputs.clear();
    }
    float Alpha() { return picture->GetComponent<CanvasGroup>()->alpha; }
    // An offset of (0, 100) is the top of the wheel, read as 0 degrees, and (100, 0) is its right
    // side, read as 90. The wheel marks presses and drags as used but leaves the end of a drag
    // unmarked.
    void Pointer(PointerEventType type, Vec2 offset) {
        PointerEventData e;
        e.position = kCenter + offset;
        picture->GetComponent<EventTrigger>()->Dispatch(type, e);
        EXPECT_EQ(e.used, type != PointerEventType::EndDrag);
    }
    // Each drag gets its own frame, so a run of calls turns the wheel step by step.
    void DragTo(Vec2 offset) {
        Pointer(PointerEventType::Drag, offset);
        Frames(1);
    }
    // Held at the given angle with a touch that does not move.
    void HoldAt(float angle) {
        // The press comes first because a released wheel would spring back towards 0 in the same
        // frame and spoil the angle set here.
        Pointer(PointerEventType::PointerDown, Vec2(0, 100));
        wheel->wheelAngle = angle;
        Frames(1);
    }
};

TEST_F(SteeringWheelTest, InputIsAngleOverMaxRoundedHalfToEven) {
    struct Case {
        float angle, shownAngle, input;
    };
    // The angle is held to 500 either way, divided by 500 and rounded to two decimals. So 620
    // gives 1, 12.5 gives 0.025 and rounds to the even 0.02, and 17.5 gives 0.035 and rounds to
    // 0.04.
    const Case cases[] = {
        {250, 250, 0.5f},         {500, 500, 1},         {620, 500, 1},
        {-700, -500, -1},         {12.5f, 12.5f, 0.02f}, {17.5f, 17.5f, 0.04f},
        {-12.5f, -12.5f, -0.02f}, {90, 90, 0.18f},       {-1, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        probe->inputs.clear();
        HoldAt(c.angle);
        EXPECT_FLOAT_EQ(wheel->wheelAngle, c.shownAngle);
        EXPECT_FLOAT_EQ(wheel->GetInput(), c.input);
        ASSERT_EQ(probe->inputs.size(), 1u);
        EXPECT_FLOAT_EQ(probe->inputs[0], c.input);
        // An angle of -1 gives -0.002, which rounds to zero. The sign bit is tested apart because
        // the float comparison takes -0 and 0 as equal.
        EXPECT_FALSE(std::signbit(probe->inputs[0]) && probe->inputs[0] == 0);
    }
}

TEST_F(SteeringWheelTest, AngleRoundsDown) {
    // Rounding goes down, not towards zero, which only shows below zero: -0.5 becomes -1 and -90.1
    // becomes -91.
    const std::pair<float, int> cases[] = {
        {-0.5f, -1}, {0.5f, 0}, {90.9f, 90}, {-90.1f, -91}, {0, 0}};
    for (auto [angle, whole] : cases) {
        wheel->wheelAngle = angle;
        EXPECT_EQ(wheel->GetAngle(), whole) << angle;
    }
}

// The wheel returns by 10 degrees a frame: 25, 15, 5. The last 5 are less than one step, so it
// snaps to 0 instead of passing the centre.
TEST_F(SteeringWheelTest, ReleasedWheelSpringsBackBySpeedPerFrame) {
    wheel->wheelAngle = 25;
    Frames(1);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 15);
    Frames(1);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 5);
    Frames(1);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0);
    // The snap to centre ends the frame before the picture turns and the message goes.
    EXPECT_EQ(probe->inputs, (std::vector<float>{0.03f, 0.01f}));
    EXPECT_NEAR(glm::dot(picture->localRotation(), Euler(0, 0, -5)), 1, 1e-5);
    Frames(1);
    EXPECT_EQ(probe->inputs, (std::vector<float>{0.03f, 0.01f, 0}));
    // A quaternion and its negative are the same turn, so the absolute value of the dot product is
    // compared.
    EXPECT_NEAR(std::fabs(glm::dot(picture->localRotation(), Identity())), 1, 1e-5);
    EXPECT_FLOAT_EQ(Alpha(), 0.5f);

    // From the other side the step is added: -12 goes to -2.
    wheel->wheelAngle = -12;
    Frames(1);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, -2);
}

TEST_F(SteeringWheelTest, QuarterTurnClockwiseGivesNinetyDegrees) {
    Pointer(PointerEventType::PointerDown, Vec2(0, 100));
    Frames(1);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0);  // a press does not make the wheel jump
    EXPECT_FLOAT_EQ(Alpha(), 1);
    // Sine for x and cosine for y start at the top and run clockwise. Nine small steps follow the
    // finger round the rim, and their turns add up to 90.
    for (int deg = 10; deg <= 90; deg += 10) {
        float r = glm::radians(float(deg));
        DragTo(Vec2(100 * std::sin(r), 100 * std::cos(r)));
    }
    EXPECT_NEAR(wheel->wheelAngle, 90, 1e-3);
    EXPECT_EQ(wheel->GetAngle(), 90);
    EXPECT_FLOAT_EQ(wheel->GetInput(), 0.18f);
    EXPECT_FLOAT_EQ(probe->inputs.back(), 0.18f);
    // Clockwise on screen: -90 about z.
    EXPECT_NEAR(std::fabs(glm::dot(picture->localRotation(), Euler(0, 0, -90))), 1, 1e-5);
    // Let go, back to the centre, and a quarter turn anticlockwise down the left side.
    Pointer(PointerEventType::EndDrag, Vec2(100, 0));
    // Ninety degrees at 10 a frame need nine frames, so twelve are enough to reach the centre.
    Frames(12);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0);
    Pointer(PointerEventType::PointerDown, Vec2(0, 100));
    for (int deg = 10; deg <= 90; deg += 10) {
        float r = glm::radians(float(deg));
        DragTo(Vec2(-100 * std::sin(r), 100 * std::cos(r)));
    }
    EXPECT_NEAR(wheel->wheelAngle, -90, 1e-3);
    EXPECT_FLOAT_EQ(probe->inputs.back(), -0.18f);
}

TEST_F(SteeringWheelTest, DeadZoneTurnsNothingButTracksTheDirection) {
    Pointer(PointerEventType::PointerDown, Vec2(0, 3));
    Frames(1);
    DragTo(Vec2(3, 0));  // within 5 units, at 90 degrees
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0);
    // wheelTempAngle holds the pointer's last direction, from which the next drag measures its
    // turn.
    EXPECT_FLOAT_EQ(wheel->wheelTempAngle, 90);
    // Out at 45 degrees on the right: turned by 45 - 90, not by 45 - 0.
    DragTo(Vec2(50, 50));
    EXPECT_NEAR(wheel->wheelAngle, -45, 1e-3);
}

TEST_F(SteeringWheelTest, PressOnTheExactCentreReadsAsStraightUp) {
    // A zero-length direction must not turn into NaN, which would stick in the angle.
    Pointer(PointerEventType::PointerDown, Vec2(0, 0));
    Frames(1);
    // NaN is equal to nothing, so these exact comparisons would also catch it.
    EXPECT_EQ(wheel->wheelTempAngle, 0);
    EXPECT_EQ(wheel->wheelAngle, 0);
    DragTo(Vec2(100, 0));
    EXPECT_NEAR(wheel->wheelAngle, 90, 1e-3);
    EXPECT_FLOAT_EQ(probe->inputs.back(), 0.18f);
}

TEST_F(SteeringWheelTest, PressWithoutDragStaysHeldUntilADragEnds) {
    wheel->wheelAngle = 40;
    Pointer(PointerEventType::PointerDown, Vec2(0, 100));
    // A released wheel would be back from 40 to 0 in four frames, so thirty show that the press
    // alone holds it.
    Frames(30);
    EXPECT_TRUE(wheel->isPressed());
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 40);
    EXPECT_FLOAT_EQ(Alpha(), 1);
    Pointer(PointerEventType::EndDrag, Vec2(0, 100));
    Frames(1);
    EXPECT_FALSE(wheel->isPressed());
    // The spring starts with the first frame after the drag ends: one step of 10, from 40 to 30.
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 30);
    EXPECT_FLOAT_EQ(Alpha(), 0.5f);
}

// The press still holds the wheel against its spring and the input of 30 / 500 = 0.06 still goes
// out, but the drag does not turn it and the picture stays half transparent.
TEST_F(SteeringWheelTest, NotInteractableHoldKeepsAngleAndOpacity) {
    wheel->Interactable = false;
    HoldAt(30);
    DragTo(Vec2(100, 0));
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 30);
    EXPECT_FLOAT_EQ(Alpha(), 0.5f);
    EXPECT_FLOAT_EQ(probe->inputs.back(), 0.06f);
}

TEST_F(SteeringWheelTest, OtherControlTypesMakeTheWheelInert) {
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        // Arrives as a message to the object, the same route by which the settings panel's OK
        // reaches the hub.
        wheel->gameObject().SendMessage("SetControlType", Value(type));
        EXPECT_TRUE(wheel->useless);
        probe->inputs.clear();
        Pointer(PointerEventType::PointerDown, Vec2(0, 100));
        Frames(1);
        DragTo(Vec2(100, 0));
        Pointer(PointerEventType::EndDrag, Vec2(100, 0));
        EXPECT_FLOAT_EQ(wheel->wheelAngle, 0);
        EXPECT_FLOAT_EQ(Alpha(), 0.5f);
        // An inert wheel sends nothing at all, not even a zero.
        EXPECT_TRUE(probe->inputs.empty());
    }
    // Type 2 brings the same wheel back to life: the next frame sends one message again.
    wheel->SetControlType(2);
    Frames(1);
    EXPECT_EQ(probe->inputs.size(), 1u);
}

TEST_F(SteeringWheelTest, DebugLineShowsInputAngleAndHold) {
    auto* text = Create("DebugText")->AddComponent<Text>();
    auto* info = Create("Debug")->AddComponent<DebugInfo>();
    info->debugText = text;
    info->steeringWheelController = wheel;
    Frames(1);
    EXPECT_EQ(text->text(), "Input value: 0 Angle value: 0 Pressed: False");
    HoldAt(90);
    EXPECT_EQ(text->text(), "Input value: 0.18 Angle value: 90 Pressed: True");
    // The two numbers round differently: -250.5 / 500 = -0.501 is shown as -0.5, while the angle
    // rounds down to -251.
    wheel->wheelAngle = -250.5f;
    Frames(1);
    EXPECT_EQ(text->text(), "Input value: -0.5 Angle value: -251 Pressed: True");
    // Written over by something else while the wheel holds still: the line comes back.
    Frames(1);
    std::string line = text->text();
    // A readout that wrote only when the wheel's numbers changed would leave this text standing.
    text->SetText("something else");
    Frames(1);
    EXPECT_EQ(text->text(), line);
}

TEST_F(TestWorld, SteeringWheelWithoutPictureWarnsAndStaysCentred) {
    auto* wheel = Create("Wheel")->AddComponent<SteeringWheel>();
    // Several frames show that the wheel keeps running without its picture.
    Frames(3);
    EXPECT_TRUE(Logged("SteeringWheel on \"Wheel\": steeringWheel is not set"));
    EXPECT_EQ(wheel->GetInput(), 0);
}

class ToggleControlsTest : public TestWorld {
  protected:
    SceneObject* panel = nullptr;
    Toggle* toggles[3] = {};
    ToggleControls* controls = nullptr;

    // The chooser as the settings panel lays it out: three toggles bound to
    // OnSelectControls with their type, built switched off and then shown.
    void Build() {
        panel = Create("ControlsPanel");
        // Stays off until the three toggles are linked below, so ToggleControls does not wake with
        // empty links.
        panel->SetActive(false);
        controls = panel->AddComponent<ToggleControls>();
        const char* names[] = {"GSensor", "Arrows", "Wheel"};
        for (int i = 0; i < 3; ++i) {
            SceneObject* o = Create(names[i], panel);
            toggles[i] = o->AddComponent<Toggle>();
            // Each toggle passes its own index as the argument, so one handler serves all three.
            toggles[i]->onValueChanged.bindings.push_back(
                Binding{panel, "ToggleControls", "OnSelectControls", Value(i)});
        }
        controls->toggleGSensor = toggles[0]->gameObject();
        controls->toggleArrows = toggles[1]->gameObject();
        controls->toggleWheel = toggles[2]->gameObject();
        panel->SetActive(true);
    }
};

TEST_F(ToggleControlsTest, ShowsTheSavedTypeWithoutWritingIt) {
    struct Case {
        bool stored;
        int value, type;
    };
    // Only 0, 1 and 2 are valid types. With nothing stored, or with 7 or -1 stored, the panel
    // shows type 0.
    const Case cases[] = {{false, 0, 0}, {true, 0, 0}, {true, 1, 1},
                          {true, 2, 2},  {true, 7, 0}, {true, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        store().DeleteAll();
        if (c.stored) store().SetInt("ControlType", c.value);
        Build();
        EXPECT_TRUE(controls->isInit);
        EXPECT_EQ(controls->controlType, c.type);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(toggles[i]->isOn(), i == c.type);
        EXPECT_EQ(store().HasKey("ControlType"), c.stored);
        // The fallback of -100 is none of the stored values, so a missing key cannot be taken for
        // a saved one. A stored 7 must still read 7, because showing the panel corrects only what
        // is shown.
        EXPECT_EQ(store().GetInt("ControlType", -100), c.stored ? c.value : -100);
        // Removes the panel and steps a frame so that the next case builds on an empty scene.
        world.Destroy(panel);
        Frames(1);
    }
}

TEST_F(ToggleControlsTest, ChoiceIsSavedAtOnceAndOkTellsTheHub) {
    SceneObject* hub = Create("Hub");
    hub->SetTag("MAIN");
    auto* hubWheel = hub->AddComponent<SteeringWheel>();
    Build();
    Frames(1);

    // Switching the toggle fires its binding, which saves type 1 without waiting for OK.
    toggles[1]->SetIsOn(true);
    EXPECT_EQ(store().GetInt("ControlType", -1), 1);
    EXPECT_EQ(controls->controlType, 1);
    // A type outside the range is saved as 0 and not as given.
    controls->OnSelectControls(9);
    EXPECT_EQ(store().GetInt("ControlType", -1), 0);

    // The hub's wheel shows which type was sent: 2 leaves it working, 1 makes it inert.
    controls->OnSelectControls(2);
    ASSERT_TRUE(controls->Call("OnBtnOkSelectedControls"));
    EXPECT_FALSE(hubWheel->useless);
    controls->OnSelectControls(1);
    controls->OnBtnOkSelectedControls();
    EXPECT_TRUE(hubWheel->useless);
}

TEST_F(ToggleControlsTest, OkWithoutHubWarns) {
    Build();
    controls->OnBtnOkSelectedControls();
    EXPECT_TRUE(Logged("ToggleControls: no object tagged MAIN to take SetControlType"));
}

}  // namespace

// This file's own types, known by name as the game's are.
[[maybe_unused]] const bool kLocalTypes = kerb::test::RegisterTypes<WheelInputProbe>();

}  // namespace kerb::test
