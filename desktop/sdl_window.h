#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context (functions through libepoxy),
// vsync on where the driver allows it.
#include <SDL.h>

#include <memory>
#include <string>

namespace kerb::desktop {

struct WindowOptions {
    std::string title = "kerb";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool hidden = false;  // off-screen runs (screenshots, benchmarks) still get a context
};

class SdlWindow {
  public:
    // nullptr with a one-line reason in `error` (no display, no OpenGL 3.3, ...).
    static std::unique_ptr<SdlWindow> Open(const WindowOptions& options, std::string* error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* handle() const { return window_; }
    SDL_GLContext context() const { return context_; }
    // The size of the picture in pixels (0 x 0 while minimised).
    void DrawableSize(int& width, int& height) const;
    bool minimised() const;
    // Follows the window's own events: minimised and restored are told by events (a window
    // manager may not set SDL's flag, and tests push them).
    void OnEvent(const SDL_Event& e);
    void Swap();
    std::string glVersion() const;

  private:
    SdlWindow() = default;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool minimisedByEvent_ = false;
};

}  // namespace kerb::desktop
