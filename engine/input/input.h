#pragma once
// Input of the current frame: keys released, touches, the mouse and a few axes.
// Tests and scripts queue input before a frame; it is current during that frame only.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace kerb {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0};
    Vec2 deltaPosition{0};  // movement since the previous frame
};

class Input {
  public:
    // --- reading (the logic) -------------------------------------------------------------
    bool GetKeyUp(std::string_view key) const { return released_.find(key) != released_.end(); }
    bool GetKeyDown(std::string_view key) const { return pressed_.find(key) != pressed_.end(); }
    bool GetKey(std::string_view key) const { return held_.find(key) != held_.end(); }
    int touchCount() const { return int(touches_.size()); }
    const Touch& GetTouch(int i) const { return touches_.at(size_t(i)); }
    const std::vector<Touch>& touches() const { return touches_; }
    // Named axes in [-1, 1] ("Horizontal", "Vertical"); device tilt is "Tilt".
    float GetAxis(std::string_view axis) const;
    Vec3 acceleration() const { return acceleration_; }

    // --- feeding (tests, scripts, a desktop front end) -----------------------------------
    // Pressed in the next frame, held, released in the frame after: a full key stroke.
    void QueueKeyPress(std::string key);
    // Released in the next frame (the key was already down).
    void QueueKeyRelease(std::string key);
    void QueueKeyDown(std::string key);
    // The touches of the next frame.
    void QueueTouches(std::vector<Touch> touches);
    void SetAxis(std::string axis, float value);
    void SetAcceleration(Vec3 a) { acceleration_ = a; }

    // Engine frame hooks.
    void BeginFrame();
    void EndFrame();

  private:
    std::set<std::string, std::less<>> pressed_, released_, held_;
    std::vector<std::string> queuedDown_, queuedUp_;
    std::vector<std::string> strokeRelease_;
    std::vector<Touch> touches_, queuedTouches_;
    bool touchesQueued_ = false;
    std::vector<std::pair<std::string, float>> axes_;
    Vec3 acceleration_{0, -1, 0};
};

}  // namespace kerb
