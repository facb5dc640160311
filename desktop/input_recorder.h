#pragma once
// Writes what the player does in the window as a scenario script, so that `kerb play`
// replays it headless: the frames between actions, keys, held keys, axes, clicks, toggles
// and drags. Each line is written as it happens, so a crash keeps what came before.
//
// A held key or a drag is one command that runs its own frames; what the player does while
// one is open is written after it. Drags replay as even moves from the widget's position
// (the screen's middle off the widgets).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "desktop/sdl_input.h"

namespace kerb {
class World;
}

namespace kerb::desktop {

class InputRecorder : public InputObserver {
  public:
    InputRecorder(World& world, std::FILE* out) : world_(world), out_(out) {}
    // The first lines: how the run began, for whoever replays it.
    void Begin(const std::string& header);
    // Writes the frames since the last action; call when the window closes.
    void Finish();

    void Key(const std::string& name) override;
    void KeyDown(const std::string& name) override;
    void KeyUp(const std::string& name) override;
    void Axis(const std::string& name, float value) override;
    void Click(SceneObject& button) override;
    void Toggle(SceneObject& toggle, bool on) override;
    void Press() override;
    void Release() override { pressed_ = false; }
    void Drag(SceneObject* target, Vec2 delta, uint64_t frames) override;

  private:
    void Line(const std::string& line);  // at this frame, or after the open hold or drag
    void Flush();                        // the frames since the last line
    void Close(const std::string& line, uint64_t began);
    bool open() const { return !held_.empty() || pressed_; }

    World& world_;
    std::FILE* out_;
    uint64_t last_ = 0;  // the frame the script has reached
    std::map<std::string, uint64_t> held_;
    bool pressed_ = false;
    uint64_t pressFrame_ = 0;
    std::vector<std::string> waiting_;
};

}  // namespace kerb::desktop
