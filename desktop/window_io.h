#pragma once
// The player's side of the window: the HUD drawn over the picture, keys, mouse and pad into
// the engine, sound out, the key help (kHelpKey), messages shown over the game (the scene
// checker's errors), and the optional recording of what the player did.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/hud_renderer.h"
#include "desktop/input_recorder.h"
#include "desktop/sdl_audio.h"
#include "desktop/sdl_input.h"
#include "engine/ui/pointer_input.h"

namespace kerb {
class World;
}

namespace kerb::desktop {

class DesktopHost;

// Lines broken to fit `maxWidth` as `width` measures them: at spaces, or inside a word too
// long for a line of its own (a file path); each piece keeps its line's indent.
std::vector<std::string> WrapLines(const std::vector<std::string>& lines, float maxWidth,
                                   const std::function<float(const std::string&)>& width);

struct WindowIoOptions {
    std::string recordPath;    // write the player's input there as a script
    std::string recordHeader;  // its first lines
};

class WindowIo {
  public:
    // Plugs into the host's event, overlay and close hooks. nullptr and `error` when the
    // HUD cannot be drawn or the recording cannot be written.
    static std::unique_ptr<WindowIo> Attach(DesktopHost& host, World& world,
                                            const WindowIoOptions& options, std::string* error);
    ~WindowIo();

    // Around each logic frame.
    void BeforeFrame() { pointer_.BeforeFrame(); }
    void AfterFrame() { audio_.Update(); }
    // Lines shown over the game until set empty.
    void SetMessages(std::vector<std::string> lines) { messages_ = std::move(lines); }
    // Ends the recording and the sound (the window closes).
    void Close();

  private:
    WindowIo(World& world);
    void OnEvent(const SDL_Event& e);
    void OnOverlay(World& world, int width, int height);
    static const std::vector<std::string>& HelpPanel();

    World& world_;
    PointerInput pointer_;
    SdlInput input_;
    SdlAudio audio_;
    HudRenderer hud_;
    std::FILE* recordFile_ = nullptr;
    std::unique_ptr<InputRecorder> recorder_;
    bool help_ = false;
    std::vector<std::string> messages_;
};

}  // namespace kerb::desktop
