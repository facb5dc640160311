#pragma once
// Keyboard, mouse and game controller into the engine's Input and UI, by the same calls
// the scenario commands make:
//   arrows / WASD  the axes "Vertical" and "Horizontal" the driver input reads
//   Space          the handbrake key "Space"; Escape: the key "Escape" (pause, back)
//   L headlamps, Q / E left / right indicator, X hazard lights, Z indicators off, H horn:
//                  a click on the HUD button bound to that action
//   mouse          buttons and toggles click, drags on widgets and the view are touches,
//                  the wheel pinches (zoom)
//   pad            left stick steers, right / left trigger drive and brake (or the stick),
//                  A handbrake, B horn, X headlamps, Y hazard, shoulders indicators,
//                  Back indicators off, Start the key "Escape"
#include <SDL2/SDL.h>

#include <map>
#include <string>
#include <vector>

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

// The key help, one line a key: the README and the help overlay show the same text.
const std::vector<std::string>& KeyHelp();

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

  private:
    void SetAxis(const char* name, float value);
    void UpdateDriveAxes();
    bool Action(const std::string& op);  // clicks the active button bound to op
    void KeyEvent(const std::string& name, bool down);

    World& world_;
    PointerInput& pointer_;
    InputObserver* observer_ = nullptr;
    Vec2 window_{1280, 720};
    std::map<SDL_Scancode, bool> held_;
    std::map<std::string, float> axes_;
    float padX_ = 0, padY_ = 0, padThrottle_ = 0, padBrake_ = 0;
    std::vector<SDL_GameController*> pads_;
};

}  // namespace kerb::desktop
