#pragma once
// Keyboard, mouse and game controller into the engine's Input and UI, by the same calls
// the scenario commands make. What each key and pad control does is listed by KeyHelp and
// PadHelp below, written from the bindings themselves. The light and horn keys click the
// HUD button bound to that action, so they work where the scene has that button.
#include <SDL2/SDL.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/focus_navigator.h"
#include "engine/core/math.h"
#include "engine/ui/pointer_input.h"

namespace kerb {
class World;
class SceneObject;
}  // namespace kerb

namespace kerb::desktop {

// What the player did, in script terms, for the recorder.
class InputObserver {
  public:
    virtual ~InputObserver() = default;
    virtual void Key(const std::string& name) = 0;  // released this frame
    virtual void KeyDown(const std::string& name) = 0;
    virtual void KeyUp(const std::string& name) = 0;
    virtual void Axis(const std::string& name, float value) = 0;
    virtual void Click(SceneObject& button) = 0;
    virtual void Toggle(SceneObject& toggle, bool on) = 0;
    // The pointer went down or up; a click, a toggle or a drag is told at the release.
    virtual void Press() = 0;
    virtual void Release() = 0;
    virtual void Drag(SceneObject* target, Vec2 delta, uint64_t frames) = 0;
};

// The window's own keys (not the game's input), told apart by scancode.
inline constexpr SDL_Scancode kHelpKey = SDL_SCANCODE_F1;     // the key help over the game
inline constexpr SDL_Scancode kReadoutKey = SDL_SCANCODE_F3;  // frame times and scene tree
inline constexpr SDL_Scancode kReloadKey = SDL_SCANCODE_F5;   // --watch: reload the scene now
// The focus (see FocusNavigator): Tab walks it, Shift+Tab back, Return presses.
inline constexpr SDL_Scancode kFocusNextKey = SDL_SCANCODE_TAB;
inline constexpr SDL_Scancode kFocusPressKey = SDL_SCANCODE_RETURN;

// One line of the help: the keys (or pad controls) and what they do.
struct HelpLine {
    std::string keys, does;
};
// Written from the bindings below, so that they cannot drift apart; the help overlay shows
// them and the README's tables list the same lines (a test compares them).
const std::vector<HelpLine>& KeyHelp();
const std::vector<HelpLine>& PadHelp();
// The keys and pad buttons that click the HUD button bound to an operation (`op`).
struct ActionBinding {
    SDL_Scancode key;
    SDL_GameControllerButton pad;
    const char* padName;
    const char* op;
    const char* does;
};
const std::vector<ActionBinding>& ActionBindings();

class SdlInput {
  public:
    SdlInput(World& world, PointerInput& pointer);
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    void SetWindowSize(Vec2 pixels);
    void SetObserver(InputObserver* o) { observer_ = o; }
    // One event; true when it was the player's input. F1 (help) and other window keys are
    // left to the caller.
    bool Handle(const SDL_Event& e);
    // The canvas point of a window pixel.
    Vec2 ToCanvas(int x, int y) const;
    // Once a frame: the focus follows what the scene shows.
    void UpdateFocus() { focus_.Update(); }
    const FocusNavigator& focus() const { return focus_; }

  private:
    void SetAxis(const char* name, float value);
    void UpdateDriveAxes();
    bool Action(const std::string& op);  // clicks the active button bound to op
    void KeyEvent(const std::string& name, bool down);
    void PadA(bool down);
    void StickFocus();

    World& world_;
    PointerInput& pointer_;
    FocusNavigator focus_;
    InputObserver* observer_ = nullptr;
    Vec2 window_{1280, 720};
    std::map<SDL_Scancode, bool> held_;
    std::map<std::string, float> axes_;
    float padX_ = 0, padY_ = 0, padThrottle_ = 0, padBrake_ = 0;
    std::vector<SDL_GameController*> pads_;
    bool padSupport_ = false;
    bool padPressing_ = false, padHandbrake_ = false;  // what the pad's A went down as
    bool stickPushed_ = false;                         // the stick moved the focus already
};

}  // namespace kerb::desktop
