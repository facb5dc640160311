#pragma once
// The developer's readout behind F3 (Dear ImGui): frames per second, the logic's and the
// drawing's share of a frame, and the scene tree with each component's registered fields,
// live. It reads the world and never writes it.
#include <SDL.h>

namespace kerb {
class World;
}

namespace kerb::desktop {

struct FrameTimes {
    double fps = 0;
    double frameMs = 0;  // between two shown frames
    double logicMs = 0;  // the logic frames stepped for this shown frame
    double drawMs = 0;   // collecting and submitting the picture
    int drawCalls = 0;
    int instances = 0;
};

class DebugOverlay {
  public:
    DebugOverlay(SDL_Window* window, void* glContext);
    ~DebugOverlay();
    DebugOverlay(const DebugOverlay&) = delete;
    DebugOverlay& operator=(const DebugOverlay&) = delete;

    void ProcessEvent(const SDL_Event& e);
    void Toggle() { shown_ = !shown_; }
    bool shown() const { return shown_; }
    void Draw(World& world, const FrameTimes& times);

  private:
    bool shown_ = false;
};

}  // namespace kerb::desktop
