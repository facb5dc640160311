/*
 * Translates SDL events into axis values, key events, focus moves and pointer calls, and tells the
 * observer about them. Handle sorts each event: driving keys and pad axes update stored state,
 * from which UpdateDriveAxes works out both axes anew, while action keys and buttons go through
 * Action to a button in the scene. SetAxis, KeyEvent and Action report to the observer themselves;
 * pointer gestures reach it through the callbacks set in the constructor. SetWindowSize has to
 * follow the window's size, since ToCanvas scales mouse positions by it.
 */
#include "desktop/sdl_input.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"

namespace kerb::desktop {

namespace {

// The game's own keys "Space" (handbrake) and "Escape" (pause, back), as scripts name them.
constexpr SDL_Scancode kHandbrakeKey = SDL_SCANCODE_SPACE;
constexpr SDL_Scancode kBackKey = SDL_SCANCODE_ESCAPE;

constexpr float kDeadZone = 0.15f;
// The stick moves the focus once per push past half way, and again after coming back.
constexpr float kStickPush = 0.5f, kStickBack = 0.3f;

// The arrow keys and the D-pad buttons that move the focus, and which way.
struct FocusWay {
    SDL_Scancode key;
    SDL_GameControllerButton pad;
    FocusMove way;
};
// One table serves both lookups below, so an arrow key and its D-pad button cannot come to mean
// different directions.
constexpr FocusWay kFocusWays[] = {
    {SDL_SCANCODE_UP, SDL_CONTROLLER_BUTTON_DPAD_UP, FocusMove::Up},
    {SDL_SCANCODE_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN, FocusMove::Down},
    {SDL_SCANCODE_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT, FocusMove::Left},
    {SDL_SCANCODE_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, FocusMove::Right},
};

std::optional<FocusMove> ArrowWay(SDL_Scancode k) {
    for (auto& w : kFocusWays)
        if (w.key == k) return w.way;
    return std::nullopt;
}

std::optional<FocusMove> DpadWay(SDL_GameControllerButton b) {
    for (auto& w : kFocusWays)
        if (w.pad == b) return w.way;
    return std::nullopt;
}

// Maps a raw axis to -1..1. The clamp is for -32768, which would come out just below -1. Values
// inside the dead zone become exactly 0, which UpdateDriveAxes relies on to see a control at rest;
// the rest is not rescaled, so output jumps from 0 to about 0.15.
float PadAxis(Sint16 raw) {
    float v = std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f);
    if (std::fabs(v) < kDeadZone) return 0;
    return v;
}

// Axis values are kept to hundredths, the precision a recorded script writes them in.
float Hundredths(float v) {
    // 0.347 becomes 0.35. Adding 0.0f turns a negative zero, as -0.004 would round to, into plain
    // 0.
    return float(std::nearbyint(double(v) * 100.0) / 100.0) + 0.0f;
}

}  // namespace

// Handle and both help lists read this table, so a new row brings its key, its pad button and its
// help lines with it. Handle looks here before its other pad buttons, so a button listed here
// loses any other use.
const std::vector<ActionBinding>& ActionBindings() {
    static const std::vector<ActionBinding> bindings = {
        {SDL_SCANCODE_L, SDL_CONTROLLER_BUTTON_X, "X", "OnBtnFrontLight", "headlamps"},
        {SDL_SCANCODE_Q, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "Left shoulder", "OnBtnOnLeftLight",
         "left indicator"},
        {SDL_SCANCODE_E, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "Right shoulder", "OnBtnOnRightLight",
         "right indicator"},
        {SDL_SCANCODE_X, SDL_CONTROLLER_BUTTON_Y, "Y", "OnBtnEmergencyLight", "hazard lights"},
        {SDL_SCANCODE_Z, SDL_CONTROLLER_BUTTON_BACK, "Back", "OnBtnOffLeftRightLight",
         "indicators off"},
        {SDL_SCANCODE_H, SDL_CONTROLLER_BUTTON_B, "B", "OnBtnHorn", "horn"},
    };
    return bindings;
}

// Built on the first call and kept; key names come from SDL, so they follow the constants when a
// key is changed.
const std::vector<HelpLine>& KeyHelp() {
    static const std::vector<HelpLine> help = [] {
        std::vector<HelpLine> h = {
            {"Arrows / WASD",
             "drive and steer (the axes Vertical and Horizontal); while no one drives, the "
             "arrows move the focus"},
            {fmt::format("{0} / Shift+{0}", SDL_GetScancodeName(kFocusNextKey)),
             "move the focus to the next or previous button"},
            {fmt::format("{} / {}", SDL_GetScancodeName(kFocusPressKey),
                         SDL_GetScancodeName(SDL_SCANCODE_KP_ENTER)),
             "press the focused button"},
            {SDL_GetScancodeName(kHandbrakeKey), "handbrake"},
            {SDL_GetScancodeName(kBackKey), "pause, back"},
        };
        for (auto& a : ActionBindings())
            h.push_back({SDL_GetScancodeName(a.key), a.does});
        h.push_back({"Mouse", "click; drag the steering wheel and the view; scroll to zoom"});
        h.push_back({SDL_GetScancodeName(kHelpKey), "these keys and pad controls"});
        h.push_back({SDL_GetScancodeName(kReadoutKey),
                     "frame times, fps and the scene tree with its fields"});
        h.push_back({SDL_GetScancodeName(kReloadKey), "with --watch: load the saved scene now"});
        return h;
    }();
    return help;
}

const std::vector<HelpLine>& PadHelp() {
    static const std::vector<HelpLine> help = [] {
        std::vector<HelpLine> h = {
            {"Left stick",
             "steers; drives and brakes while the triggers rest; while no one drives, moves "
             "the focus"},
            {"Right / left trigger", "drive and brake"},
            {"D-pad", "move the focus"},
            {"A", "handbrake; while no one drives, presses the focused button"},
            {"Start", "pause, back"},
        };
        for (auto& a : ActionBindings())
            h.push_back({a.padName, a.does});
        return h;
    }();
    return help;
}

SdlInput::SdlInput(World& world, PointerInput& pointer)
    : world_(world), pointer_(pointer), focus_(world, pointer) {
    // Without this subsystem SDL reports no pad at all: no device added, no stick, no button.
    padSupport_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!padSupport_)
        Log::Warning(fmt::format("kerb window: no game controllers: {}", SDL_GetError()));
    // The callbacks look up observer_ each time they run, so an observer can be set, swapped or
    // removed after construction.
    pointer_.onClick = [this](SceneObject& o) {
        if (observer_) observer_->Click(o);
    };
    pointer_.onToggle = [this](SceneObject& o, bool on) {
        if (observer_) observer_->Toggle(o, on);
    };
    pointer_.onPress = [this] {
        if (observer_) observer_->Press();
    };
    pointer_.onRelease = [this] {
        if (observer_) observer_->Release();
    };
    pointer_.onDrag = [this](SceneObject* o, Vec2 d, uint64_t frames) {
        if (observer_) observer_->Drag(o, d, frames);
    };
}

SdlInput::~SdlInput() {
    // Controllers are closed while their subsystem is still up.
    for (auto* p : pads_)
        SDL_GameControllerClose(p);
    if (padSupport_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::SetWindowSize(Vec2 pixels) {
    // At least one pixel each way, so a window of size 0 cannot make ToCanvas divide by zero.
    window_ = glm::max(pixels, Vec2(1));
    pointer_.SetCanvas(CanvasSize(window_));
}

// Window y runs down and canvas y runs up, hence the flip. In a 1280x720 window the pixel (640, 0)
// lands at half the canvas width and its full height, and y = 720 lands at 0.
Vec2 SdlInput::ToCanvas(int x, int y) const {
    Vec2 c = CanvasSize(window_);
    return {float(x) / window_.x * c.x, (window_.y - float(y)) / window_.y * c.y};
}

void SdlInput::SetAxis(const char* name, float value) {
    // Rounded before the comparison, so stick jitter within the same hundredth neither reaches the
    // logic nor fills the recording. The first value of an axis is passed on even when it is 0,
    // because the map has no entry yet.
    value = Hundredths(std::clamp(value, -1.0f, 1.0f));
    auto it = axes_.find(name);
    if (it != axes_.end() && it->second == value) return;
    axes_[name] = value;
    world_.input().SetAxis(name, value);
    if (observer_) observer_->Axis(name, value);
}

void SdlInput::UpdateDriveAxes() {
    auto down = [&](SDL_Scancode a, SDL_Scancode b) {
        return (held_[a] || held_[b]) ? 1.0f : 0.0f;
    };
    // Opposite keys cancel: Up with S held gives 1 - 1 = 0, which counts as no key and leaves the
    // axis to the pad.
    float keysV = down(SDL_SCANCODE_UP, SDL_SCANCODE_W) - down(SDL_SCANCODE_DOWN, SDL_SCANCODE_S);
    float keysH =
        down(SDL_SCANCODE_RIGHT, SDL_SCANCODE_D) - down(SDL_SCANCODE_LEFT, SDL_SCANCODE_A);
    // The pad drives with its triggers, or with the stick when the triggers rest.
    float padV = padThrottle_ - padBrake_;
    // SDL's stick y is negative when pushed forward, so a full push of -1 becomes Vertical 1.
    if (padV == 0) padV = -padY_;
    // Keys override the pad rather than add to it, separately for each axis: steering by stick
    // while accelerating by key works.
    SetAxis("Vertical", keysV != 0 ? keysV : padV);
    SetAxis("Horizontal", keysH != 0 ? keysH : padX_);
}

bool SdlInput::Action(const std::string& op) {
    // The active, clickable button of the scene bound to that operation: the key does what
    // a click on it does, and is recorded as that click.
    Button* found = nullptr;
    // The walk cannot be cut short, so once a button is found the remaining objects return at
    // once. The first match in the world's order wins.
    world_.ForEachObject([&](SceneObject& o) {
        if (found || !o.ActiveInHierarchy()) return;
        auto* b = o.GetComponent<Button>();
        if (!b || !b->interactable || !b->IsActiveAndEnabled()) return;
        for (auto& binding : b->onClick.bindings)
            if (binding.op == op) found = b;
    });
    // A click that the button refuses is neither reported nor counted as done.
    if (!found || !found->Click()) return false;
    if (observer_) observer_->Click(found->gameObject());
    return true;
}

// Takes the name scripts use and both queues the event and reports it, so that the recording
// matches what the logic got. Keyboard and pad both come through here.
void SdlInput::KeyEvent(const std::string& name, bool down) {
    Input& in = world_.input();
    if (name == "Escape") {
        // The logic reads Escape as released, as a phone's back key.
        if (!down) {
            in.QueueKeyRelease(name);
            if (observer_) observer_->Key(name);
        }
        return;
    }
    if (down) {
        in.QueueKeyDown(name);
        if (observer_) observer_->KeyDown(name);
    } else {
        in.QueueKeyRelease(name);
        if (observer_) observer_->KeyUp(name);
    }
}

void SdlInput::PadA(bool down) {
    // The focused button while the focus is up, the handbrake otherwise; let go as it went
    // down, so that a handbrake held into a menu is released.
    if (down) {
        // Press tells whether the focus took the button. The answer is stored because the focus
        // may have come or gone by the time A is let go.
        padPressing_ = focus_.Press();
        padHandbrake_ = !padPressing_;
        if (padHandbrake_) KeyEvent("Space", true);
        return;
    }
    if (padPressing_) focus_.Release();
    if (padHandbrake_) KeyEvent("Space", false);
    padPressing_ = padHandbrake_ = false;
}

// Two thresholds keep a stick trembling near half way from moving the focus again and again. A
// push to 0.6 moves it once; easing to 0.4 and pushing to 0.6 again does nothing, as the stick
// must first fall below 0.3.
void SdlInput::StickFocus() {
    float x = std::fabs(padX_), y = std::fabs(padY_);
    if (std::max(x, y) < kStickBack) stickPushed_ = false;
    if (stickPushed_ || std::max(x, y) < kStickPush) return;
    stickPushed_ = true;
    // The larger deflection picks the direction, and an exact tie goes to the vertical.
    if (x > y)
        focus_.Move(padX_ > 0 ? FocusMove::Right : FocusMove::Left);
    else
        focus_.Move(padY_ > 0 ? FocusMove::Down : FocusMove::Up);  // the stick's y is down
}

// The order of the key checks matters. Tab and the arrows act before the repeat filter, everything
// after it sees only the first press and the release. Returning false leaves the event to the
// caller.
bool SdlInput::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            SDL_Scancode k = e.key.keysym.scancode;
            // Held, Tab and the arrows walk on as the key repeats.
            if (k == kFocusNextKey) {
                if (down) focus_.Step((e.key.keysym.mod & KMOD_SHIFT) ? -1 : 1);
                return true;
            }
            // No return here: an arrow key goes on to the drive axes below as well.
            if (down)
                if (auto way = ArrowWay(k)) focus_.Move(*way);
            // Repeats of keys not used here are swallowed too, so a held F1 is left to the caller
            // once, not once per repeat.
            if (e.key.repeat) return true;
            if (k == kFocusPressKey || k == SDL_SCANCODE_KP_ENTER) {
                if (down)
                    focus_.Press();
                else
                    focus_.Release();
                return true;
            }
            for (auto& a : ActionBindings())
                if (a.key == k) {
                    // Acts on the press alone, but the release is also claimed, as is a press that
                    // finds no button.
                    if (down) Action(a.op);
                    return true;
                }
            if (k == kBackKey) {
                KeyEvent("Escape", down);
                return true;
            }
            if (k == kHandbrakeKey) {
                KeyEvent("Space", down);
                return true;
            }
            switch (k) {
                case SDL_SCANCODE_UP:
                case SDL_SCANCODE_DOWN:
                case SDL_SCANCODE_LEFT:
                case SDL_SCANCODE_RIGHT:
                case SDL_SCANCODE_W:
                case SDL_SCANCODE_A:
                case SDL_SCANCODE_S:
                case SDL_SCANCODE_D:
                    // Stored by key, so letting go of W while Up is still held keeps the car
                    // driving.
                    held_[k] = down;
                    UpdateDriveAxes();
                    return true;
                default:
                    return false;
            }
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            pointer_.Press(ToCanvas(e.button.x, e.button.y));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            pointer_.Release(ToCanvas(e.button.x, e.button.y));
            return true;
        case SDL_MOUSEMOTION:
            pointer_.Move(ToCanvas(e.motion.x, e.motion.y));
            return true;
        case SDL_MOUSEWHEEL:
            pointer_.Wheel(float(e.wheel.y));
            return true;
        case SDL_CONTROLLERDEVICEADDED:
            // Here `which` is a device index, as SDL_GameControllerOpen expects. A pad that fails
            // to open is left out of the list.
            if (auto* pad = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(pad);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            // `which` is the instance id here, not the device index of the added event.
            std::erase_if(pads_, [&](SDL_GameController* p) {
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) != e.cdevice.which)
                    return false;
                SDL_GameControllerClose(p);
                return true;
            });
            // No further motion event comes from a pad that is gone, so a stick or trigger held as
            // it was unplugged would otherwise keep driving. These values are shared by all pads.
            padX_ = padY_ = padThrottle_ = padBrake_ = 0;
            UpdateDriveAxes();
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            float v = PadAxis(e.caxis.value);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    padX_ = v;
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:
                    padY_ = v;
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    // Triggers run from 0 to 1, so a negative reading is taken as rest and cannot
                    // act as the opposite pedal.
                    padThrottle_ = std::max(v, 0.0f);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    padBrake_ = std::max(v, 0.0f);
                    break;
                default:
                    return false;
            }
            UpdateDriveAxes();
            // Runs after trigger motion too, which does no harm: stickPushed_ stops a held stick
            // from moving the focus twice.
            StickFocus();
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            auto b = SDL_GameControllerButton(e.cbutton.button);
            for (auto& a : ActionBindings())
                if (a.pad == b) {
                    if (down) Action(a.op);
                    return true;
                }
            if (auto way = DpadWay(b)) {
                if (down) focus_.Move(*way);
                return true;
            }
            if (b == SDL_CONTROLLER_BUTTON_A) PadA(down);
            // Start shares Escape's path, so it takes effect when let go, not when pressed.
            if (b == SDL_CONTROLLER_BUTTON_START) KeyEvent("Escape", down);
            return b == SDL_CONTROLLER_BUTTON_A || b == SDL_CONTROLLER_BUTTON_START;
        }
        default:
            return false;
    }
}

}  // namespace kerb::desktop
