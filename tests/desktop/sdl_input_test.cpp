// The player's keys, mouse and pad, as SDL events, reach the game as scripts do; what they
// did, recorded, replays headless to the same trace.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/game.h"
#include "app/runner.h"
#include "app/script.h"
#include "app/trace.h"
#include "car/steering_wheel.h"
#include "desktop/input_recorder.h"
#include "desktop/sdl_input.h"
#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"
#include "tests/desktop/desktop_fixture.h"

namespace kerb::desktop {
namespace {

class SdlInputTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override {
        input_.reset();
        pointer_.reset();
        game_.reset();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    void Start(const std::string& scene) {
        test::RegisterGameTypesOnce();
        app::GameOptions o;
        o.memory = true;
        game_ = std::make_unique<app::Game>(o);
        ASSERT_TRUE(game_->Setup());
        ASSERT_TRUE(game_->Start(scene));
        pointer_ = std::make_unique<PointerInput>(world());
        input_ = std::make_unique<SdlInput>(world(), *pointer_);
        input_->SetWindowSize({1280, 720});
    }
    World& world() { return game_->world(); }

    // Pushed through SDL's own queue, then handled as the window loop does.
    void Push(SDL_Event e) {
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        SDL_Event got;
        while (SDL_PollEvent(&got))
            input_->Handle(got);
    }
    void Key(SDL_Scancode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = k;
        Push(e);
    }
    void Mouse(Uint32 type, Vec2 window) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = int(window.x);
            e.motion.y = int(window.y);
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = int(window.x);
            e.button.y = int(window.y);
        }
        Push(e);
    }
    // The window pixel of a widget's centre (the test window is the canvas, y down).
    Vec2 PixelOf(const std::string& path) {
        SceneObject* o = world().FindAny(path);
        EXPECT_TRUE(o) << path;
        Vec2 c = o ? WidgetRect(*o, {1280, 720}).Center() : Vec2(0);
        return {c.x, 720 - c.y};
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            pointer_->BeforeFrame();
            world().Step(app::kFrameSeconds);
        }
    }
    // The expectations of a scenario script, run now.
    void Expect(const std::string& lines) {
        app::Script s;
        ASSERT_FALSE(app::ParseScript(lines, "expect", s));
        EXPECT_EQ(app::Runner(world(), s, stderr).Run(), 0) << lines;
    }

    std::unique_ptr<app::Game> game_;
    std::unique_ptr<PointerInput> pointer_;
    std::unique_ptr<SdlInput> input_;
};

TEST_F(SdlInputTest, ClickOnPlayButtonLoadsWhatTheButtonLoads) {
    Start("Menu");
    Frames(2);
    Vec2 play = PixelOf("Canvas/Buttons/BtnPlay");
    Mouse(SDL_MOUSEBUTTONDOWN, play);
    Mouse(SDL_MOUSEBUTTONUP, play);
    Frames(2);
    Expect("expect scene Loading\n");
}

TEST_F(SdlInputTest, ArrowKeysAndPadDriveThroughTheDriverAxes) {
    Start("FreeRide");
    Frames(2);
    Key(SDL_SCANCODE_UP, true);
    Key(SDL_SCANCODE_A, true);
    Frames(1);
    Expect(
        "expect field #Player CarController.throttle 1\nexpect field #Player CarController.steer "
        "-1\n");
    Key(SDL_SCANCODE_UP, false);
    Key(SDL_SCANCODE_A, false);

    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    e.caxis.value = 16384;  // half right
    Push(e);
    e.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERLEFT;
    e.caxis.value = 32767;  // full brake
    Push(e);
    Frames(1);
    Expect(
        "expect field #Player CarController.steer 0.5\nexpect field #Player CarController.throttle "
        "-1\n");
    e.caxis.value = 1000;  // inside the dead zone
    Push(e);
    Frames(1);
    Expect("expect field #Player CarController.throttle 0\n");
}

TEST_F(SdlInputTest, EscapeKeyIsTheScriptsKeyAndHeadlampKeyClicksItsButton) {
    Start("FreeRide");
    Frames(2);
    Key(SDL_SCANCODE_L, true);
    Key(SDL_SCANCODE_L, false);
    Frames(1);
    Expect("expect field #Player CarLights.frontLightOn true\n");
    Key(SDL_SCANCODE_ESCAPE, true);
    Key(SDL_SCANCODE_ESCAPE, false);
    EXPECT_FALSE(world().input().GetKeyUp("Escape"));  // released in the next frame
    world().input().BeginFrame();
    EXPECT_TRUE(world().input().GetKeyUp("Escape"));
    world().input().EndFrame();
}

// Records only the clicks, by the operations the clicked button is bound to.
struct ClickSpy : InputObserver {
    std::vector<std::string> ops;
    void Click(SceneObject& button) override {
        if (auto* b = button.GetComponent<Button>())
            for (auto& binding : b->onClick.bindings)
                ops.push_back(binding.op);
    }
    void Key(const std::string&) override {}
    void KeyDown(const std::string&) override {}
    void KeyUp(const std::string&) override {}
    void Axis(const std::string&, float) override {}
    void Toggle(SceneObject&, bool) override {}
    void Press() override {}
    void Release() override {}
    void Drag(SceneObject*, Vec2, uint64_t) override {}
};

TEST_F(SdlInputTest, EveryActionKeyAndPadButtonClicksTheHudButtonOfItsAction) {
    Start("FreeRide");
    Frames(2);
    ClickSpy spy;
    input_->SetObserver(&spy);
    for (auto& a : ActionBindings()) {
        Key(a.key, true);
        Key(a.key, false);
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = Uint8(a.pad);
        Push(e);
        e.type = SDL_CONTROLLERBUTTONUP;
        Push(e);
        Frames(1);
        EXPECT_EQ(spy.ops, std::vector<std::string>({a.op, a.op})) << a.does;
        spy.ops.clear();
    }
    input_->SetObserver(nullptr);
}

// A pad as SDL reports a plugged-in one (its virtual joystick): the game must have asked
// SDL for game controllers, or none of this arrives.
TEST_F(SdlInputTest, APluggedInPadDrivesAndHonksAndLetsGoWhenPulledOut) {
    Start("FreeRide");
    Frames(2);
    ClickSpy spy;
    input_->SetObserver(&spy);
    auto pump = [&] {
        SDL_Event got;
        SDL_PumpEvents();
        while (SDL_PollEvent(&got))
            input_->Handle(got);
    };
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_TRUE(stick) << SDL_GetError();
    pump();
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 1);
    pump();
    Frames(1);
    Expect("expect field #Player CarController.throttle 1\n");
    EXPECT_EQ(spy.ops, std::vector<std::string>({"OnBtnHorn"}));

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    pump();
    Frames(1);
    Expect("expect field #Player CarController.throttle 0\n");
    input_->SetObserver(nullptr);
}

// A pad plugged in as SDL's virtual joystick, its buttons pressed and let go one at a time.
class VirtualPad {
  public:
    explicit VirtualPad(SdlInput& input) : input_(input) {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                           SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        stick_ = index_ >= 0 ? SDL_JoystickOpen(index_) : nullptr;
        Pump();
    }
    ~VirtualPad() {
        if (stick_) SDL_JoystickClose(stick_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        Pump();
    }
    bool ok() const { return stick_ != nullptr; }
    void Tap(SDL_GameControllerButton b) {
        SDL_JoystickSetVirtualButton(stick_, b, 1);
        Pump();
        SDL_JoystickSetVirtualButton(stick_, b, 0);
        Pump();
    }
    void Axis(SDL_GameControllerAxis a, Sint16 v) {
        SDL_JoystickSetVirtualAxis(stick_, a, v);
        Pump();
    }

  private:
    void Pump() {
        SDL_Event got;
        SDL_PumpEvents();
        while (SDL_PollEvent(&got))
            input_.Handle(got);
    }
    SdlInput& input_;
    int index_ = -1;
    SDL_Joystick* stick_ = nullptr;
};

class FocusTest : public SdlInputTest {
  protected:
    std::string Focused() {
        SceneObject* o = input_->focus().shown();
        return o ? o->Path() : "";
    }
    void FramesWithFocus(int n) {
        for (int i = 0; i < n; ++i) {
            Frames(1);
            input_->UpdateFocus();
        }
    }
    // Plays the script's lines, then lets the focus see the frame they ended on.
    void Play(const std::string& lines) {
        if (!lines.empty()) Expect(lines);
        FramesWithFocus(1);
    }
    // The pad's D-pad pushed towards the target's side until the focus is on it, as a player
    // looking at the screen would; false when it gets stuck.
    bool ReachWithPad(VirtualPad& pad, const std::string& path) {
        SceneObject* target = world().FindAny(path);
        if (!target) return false;
        for (int step = 0; step < 20 && Focused() != path; ++step) {
            SceneObject* from = input_->focus().shown();
            if (!from) return false;
            Vec2 d =
                WidgetRect(*target, {1280, 720}).Center() - WidgetRect(*from, {1280, 720}).Center();
            auto vertical =
                d.y > 0 ? SDL_CONTROLLER_BUTTON_DPAD_UP : SDL_CONTROLLER_BUTTON_DPAD_DOWN;
            auto horizontal =
                d.x > 0 ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : SDL_CONTROLLER_BUTTON_DPAD_LEFT;
            bool upright = std::fabs(d.y) >= std::fabs(d.x);
            pad.Tap(upright ? vertical : horizontal);
            if (input_->focus().shown() == from) pad.Tap(upright ? horizontal : vertical);
            if (input_->focus().shown() == from) return false;
        }
        return Focused() == path;
    }
};

// Each front-end screen and frozen panel, with nothing but the pad: the focus comes up on
// the screen's (or the opened panel's) first button, the D-pad reaches the named one, and A
// presses it as a click does.
TEST_F(FocusTest, PadAloneReachesAndPressesTheNamedButton) {
    struct Case {
        const char* scene;
        const char* before;      // script lines played first
        const char* open;        // then these, that bring the panel up
        const char* firstUnder;  // where the focus comes up
        const char* target;
        const char* after;  // expectations once pressed
    } cases[] = {
        {"Menu", "frames 2\n", "", "Canvas/", "Canvas/Buttons/BtnPlay", "expect scene Loading\n"},
        {"Garage", "run 1\n", "", "Canvas/", "Canvas/BtnMenu", "run 1\nexpect scene Menu\n"},
        {"City", "run 1\n",
         "place #Player at MissionPoints/Point1\nframes 2\nexpect active Canvas/Brief on\n",
         "Canvas/Brief/", "Canvas/Brief/BtnOk",
         "expect active Canvas/Brief off\nexpect timescale 1\n"},
        {"Race", "run 1\n", "key Escape\nrun 0.5\nexpect timescale 0\n", "GUIController/MenuPause/",
         "GUIController/MenuPause/BtnContinue",
         "expect timescale 1\nexpect field Paused Paused.paused false\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.scene);
        input_.reset();
        pointer_.reset();
        Start(c.scene);
        VirtualPad pad(*input_);
        ASSERT_TRUE(pad.ok()) << SDL_GetError();
        ClickSpy spy;
        input_->SetObserver(&spy);
        Play(c.before);
        Play(c.open);
        EXPECT_EQ(Focused().rfind(c.firstUnder, 0), 0u) << Focused();
        ASSERT_TRUE(ReachWithPad(pad, c.target)) << "stuck on " << Focused();
        SceneObject* target = world().FindAny(c.target);
        std::vector<std::string> ops;
        for (auto& b : target->GetComponent<Button>()->onClick.bindings)
            ops.push_back(b.op);
        pad.Tap(SDL_CONTROLLER_BUTTON_A);
        EXPECT_EQ(spy.ops, ops);  // told as the click a mouse makes
        Frames(1);
        Expect(c.after);
        input_->SetObserver(nullptr);
    }
}

// The keyboard alone: Tab walks the menu in reading order and round, Shift+Tab walks back,
// the arrows move to the neighbour that way, and Return presses through the click path.
TEST_F(FocusTest, KeyboardWalksTheMenuAndReturnClicks) {
    Start("Menu");
    Play("frames 2\n");
    auto order = ReadingOrder(ClickableWidgets(world(), {1280, 720}), {1280, 720});
    ASSERT_GE(order.size(), 3u);
    ASSERT_EQ(Focused(), order[0]->Path());
    auto tab = [&](bool shift) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = kFocusNextKey;
        e.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
        Push(e);
        e.type = SDL_KEYUP;
        Push(e);
    };
    for (size_t i = 1; i <= order.size(); ++i) {
        tab(false);
        EXPECT_EQ(Focused(), order[i % order.size()]->Path()) << i;
    }
    tab(true);
    EXPECT_EQ(Focused(), order.back()->Path());
    // The rows go top to bottom: nothing focused sits above an earlier one by half a height.
    for (size_t i = 1; i < order.size(); ++i) {
        UiRect a = WidgetRect(*order[i - 1], {1280, 720}), b = WidgetRect(*order[i], {1280, 720});
        EXPECT_TRUE(b.Center().y < a.Center().y + a.Size().y * 0.5f ||
                    (std::fabs(b.Center().y - a.Center().y) <= a.Size().y * 0.5f &&
                     b.Center().x > a.Center().x))
            << order[i - 1]->Path() << " then " << order[i]->Path();
    }
    while (Focused() != "Canvas/Buttons/BtnFreeRide") {
        std::string was = Focused();
        Key(SDL_SCANCODE_DOWN, true);
        Key(SDL_SCANCODE_DOWN, false);
        if (Focused() == was) tab(false);  // not below: walk on
    }
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_RETURN, false);
    Frames(2);
    Expect("expect scene FreeRide\n");
}

// While a car is driven the focus is down: the arrows, the stick and A drive as they did,
// and the pad's A held into a frozen panel still lets go of the handbrake.
TEST_F(FocusTest, WhileDrivingThePadDrivesAndTheFocusIsDown) {
    Start("FreeRide");
    VirtualPad pad(*input_);
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    FramesWithFocus(2);
    EXPECT_EQ(Focused(), "");
    pad.Tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    EXPECT_EQ(Focused(), "");
    SDL_Event a{};
    a.type = SDL_CONTROLLERBUTTONDOWN;
    a.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    Push(a);
    FramesWithFocus(1);
    Expect(
        "expect field #Player CarController.handbrake true\nexpect field #Player "
        "CarController.throttle -1\n");
    world().SetTimeScale(0);  // a panel holds play still
    FramesWithFocus(1);
    a.type = SDL_CONTROLLERBUTTONUP;
    Push(a);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    FramesWithFocus(1);
    Expect("expect field #Player CarController.handbrake false\n");
}

// The stick moves the focus once per push, not once per axis event.
TEST_F(FocusTest, StickMovesTheFocusOncePerPush) {
    Start("Menu");
    VirtualPad pad(*input_);
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    Play("frames 2\n");
    std::string first = Focused();
    ASSERT_NE(first, "");
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 20000);
    std::string second = Focused();
    EXPECT_NE(second, first);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 30000);  // still the same push
    EXPECT_EQ(Focused(), second);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -20000);  // back up
    EXPECT_EQ(Focused(), first);
}

// The rows of the README's table that starts with `header`.
std::vector<HelpLine> ReadmeTable(const std::string& header) {
    std::ifstream in(std::string(KERB_TEST_SOURCE_DIR) + "/README.md");
    std::vector<HelpLine> rows;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line == header) {
            inside = true;
            std::getline(in, line);  // |---|---|
            continue;
        }
        if (!inside) continue;
        if (line.rfind("| ", 0) != 0) break;
        size_t mid = line.find(" | ");
        rows.push_back({line.substr(2, mid - 2), line.substr(mid + 3, line.size() - mid - 5)});
    }
    return rows;
}

TEST(KeyHelp, ReadmeListsTheBindingsTheHelpShows) {
    struct Table {
        const char* header;
        const std::vector<HelpLine>& help;
    } tables[] = {{"| key | does |", KeyHelp()}, {"| pad | does |", PadHelp()}};
    for (auto& t : tables) {
        auto rows = ReadmeTable(t.header);
        ASSERT_EQ(rows.size(), t.help.size()) << t.header;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].keys, t.help[i].keys) << t.header << " row " << i;
            EXPECT_EQ(rows[i].does, t.help[i].does) << t.header << " row " << i;
        }
    }
    // Every action key is in the keyboard's help, saying what its binding does.
    for (auto& a : ActionBindings()) {
        bool listed = false;
        for (auto& h : KeyHelp())
            listed = listed || (h.keys == SDL_GetScancodeName(a.key) && h.does == a.does);
        EXPECT_TRUE(listed) << a.does;
    }
}

TEST_F(SdlInputTest, MouseDragOnSteeringWheelTurnsIt) {
    Start("Menu");
    SceneObject* o = world().CreateObject("Wheel");
    o->SetLocalPosition({200, 200, 0});
    auto* rect = o->AddComponent<RectTransform>();
    rect->size = {160, 160};
    rect->anchor = {0, 0};
    auto* image = o->AddComponent<Image>();
    o->AddComponent<CanvasGroup>();
    o->AddComponent<EventTrigger>();
    auto* wheel = o->AddComponent<SteeringWheel>();
    wheel->steeringWheel = image;
    Frames(1);
    Mouse(SDL_MOUSEBUTTONDOWN, {200, 720 - 260});  // above the centre
    for (int i = 1; i <= 6; ++i) {
        Frames(1);
        Mouse(SDL_MOUSEMOTION, {200.0f + 10 * i, 720 - 260});  // round to the right
    }
    Frames(1);
    EXPECT_GT(wheel->GetInput(), 0);
    Mouse(SDL_MOUSEBUTTONUP, {260, 720 - 260});
    Frames(120);
    EXPECT_EQ(wheel->GetInput(), 0);  // springs back
}

TEST_F(SdlInputTest, RecordedPlayReplaysHeadlessToTheSameTraceHash) {
    // Opened before the traces that write to them, so closed after the last of them even when
    // an assertion leaves early: a trace flushing into a closed file corrupts the heap.
    using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
    File recording(std::tmpfile(), &std::fclose), sink(std::fopen("/dev/null", "w"), &std::fclose);
    ASSERT_TRUE(recording && sink);
    uint64_t liveHash = 0;
    {
        Start("Menu");
        app::Trace trace(world(), sink.get());
        InputRecorder recorder(world(), recording.get());
        recorder.Begin("# recorded\n");
        input_->SetObserver(&recorder);
        Frames(30);
        Key(SDL_SCANCODE_W, true);
        Frames(20);
        Key(SDL_SCANCODE_W, false);
        Key(SDL_SCANCODE_SPACE, true);
        Frames(15);
        Key(SDL_SCANCODE_SPACE, false);
        Frames(3);
        Vec2 play = PixelOf("Canvas/Buttons/BtnFreeRide");
        Mouse(SDL_MOUSEBUTTONDOWN, play);
        Frames(2);
        Mouse(SDL_MOUSEBUTTONUP, play);
        Frames(90);
        Key(SDL_SCANCODE_UP, true);
        Key(SDL_SCANCODE_RIGHT, true);
        Frames(40);
        Key(SDL_SCANCODE_RIGHT, false);
        Key(SDL_SCANCODE_UP, false);
        Key(SDL_SCANCODE_ESCAPE, true);
        Key(SDL_SCANCODE_ESCAPE, false);
        Frames(20);
        recorder.Finish();
        input_->SetObserver(nullptr);
        liveHash = trace.hash();
        EXPECT_EQ(world().activeSceneName(), "Menu");  // Escape leads back from free ride
    }
    std::rewind(recording.get());
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, recording.get())) > 0;)
        text.append(buf, n);
    EXPECT_NE(text.find("click Canvas/Buttons/BtnFreeRide\n"), std::string::npos) << text;
    EXPECT_NE(text.find("hold Space 0.2500\n"), std::string::npos) << text;
    EXPECT_NE(text.find("axis Vertical 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("key Escape\n"), std::string::npos) << text;

    app::Script script;
    auto error = app::ParseScript(text, "recorded.kerb", script);
    ASSERT_FALSE(error) << error->line << ": " << error->message << "\n" << text;
    input_.reset();
    pointer_.reset();
    Start("Menu");
    app::Trace trace(world(), sink.get());
    EXPECT_EQ(app::Runner(world(), script, stderr).Run(), 0);
    EXPECT_EQ(trace.hash(), liveHash) << text;
}

}  // namespace
}  // namespace kerb::desktop
