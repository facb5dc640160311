#pragma once
// The desktop around a running world: the window, the picture of each frame and the
// developer readout. The game's loop (app/) steps the world at its fixed frame and asks
// the host to poll events and to draw; the host never steps or changes the world.
//
// Seams for the other desktop parts (HUD, input, sound):
//   AddEventHook   every SDL event, in arrival order, before the host's own keys (F3);
//                  input backends feed the engine's Input from here.
//   AddOverlayHook after the 3D pass, with the picture's size in pixels; the HUD draws its
//                  widgets here, so that screenshots show them. The GL state is the
//                  default one (no depth test, no blending) at the call.
//   AddCloseHook   once, when the window is closed, before the world is torn down
//                  (stop audio here).
#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/debug_overlay.h"
#include "desktop/sdl_window.h"
#include "engine/render/draw_list.h"

namespace kerb {
class World;
}

namespace kerb::desktop {

class GlRenderer;

class DesktopHost {
  public:
    using EventHook = std::function<void(const SDL_Event&)>;
    using OverlayHook = std::function<void(World&, int width, int height)>;
    using CloseHook = std::function<void()>;

    // nullptr with a one-line reason (no display, no OpenGL 3.3, shaders refused).
    static std::unique_ptr<DesktopHost> Open(const WindowOptions& options, std::string* error);
    ~DesktopHost();

    void AddEventHook(EventHook hook) { eventHooks_.push_back(std::move(hook)); }
    void AddOverlayHook(OverlayHook hook) { overlayHooks_.push_back(std::move(hook)); }
    void AddCloseHook(CloseHook hook) { closeHooks_.push_back(std::move(hook)); }

    // Handles pending events; false once the window was asked to close.
    bool PollEvents();
    // True while there is no picture to draw (minimised, or 0 pixels).
    bool hidden() const;
    // Draws the world as its last frame left it and shows it. With `shotPath`, the picture
    // is also written there as a PNG (false and `error` when it cannot be).
    bool DrawFrame(World& world, const std::string& shotPath = {}, std::string* error = nullptr);
    // Time the logic took for the frames behind the next picture (for the readout).
    void SetLogicTime(double ms) { times_.logicMs = ms; }
    const FrameTimes& times() const { return times_; }
    SdlWindow& window() { return *window_; }
    DebugOverlay& overlay() { return *overlay_; }
    void NotifyClosed();

  private:
    DesktopHost() = default;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<DebugOverlay> overlay_;
    DrawList list_;
    FrameTimes times_;
    std::chrono::steady_clock::time_point lastShown_{};
    bool closed_ = false;
    std::vector<EventHook> eventHooks_;
    std::vector<OverlayHook> overlayHooks_;
    std::vector<CloseHook> closeHooks_;
};

}  // namespace kerb::desktop
