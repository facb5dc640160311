/*
 * Buffers key and touch input between frames: the queue calls only fill pending lists, BeginFrame
 * turns these into the state the getters read, and EndFrame drops the one-frame press and release
 * marks. Axis values skip the queue and stay until set again.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace kerb {

float Input::GetAxis(std::string_view axis) const {
    for (auto& [n, v] : axes_)
        if (n == axis) return v;
    return 0.0f;
}

void Input::SetAxis(std::string axis, float value) {
    value = std::clamp(value, -1.0f, 1.0f);
    for (auto& [n, v] : axes_)
        if (n == axis) {
            v = value;
            return;
        }
    axes_.emplace_back(std::move(axis), value);
}

void Input::QueueKeyPress(std::string key) {
    queuedDown_.push_back(key);
    strokeRelease_.push_back(std::move(key));
}
void Input::QueueKeyRelease(std::string key) {
    queuedUp_.push_back(std::move(key));
}
void Input::QueueKeyDown(std::string key) {
    queuedDown_.push_back(std::move(key));
}

void Input::QueueTouches(std::vector<Touch> touches) {
    // Replaces a list still waiting; the flag lets an empty list count as input, which clears all
    // touches.
    queuedTouches_ = std::move(touches);
    touchesQueued_ = true;
}

void Input::BeginFrame() {
    // Downs go first, so a key queued both down and up reads as pressed and released this frame
    // but ends up not held.
    for (auto& k : queuedDown_) {
        pressed_.insert(k);
        held_.insert(k);
    }
    for (auto& k : queuedUp_) {
        released_.insert(k);
        held_.erase(k);
    }
    queuedDown_.clear();
    queuedUp_.clear();
    if (touchesQueued_) {
        touches_ = std::move(queuedTouches_);
        queuedTouches_.clear();
        touchesQueued_ = false;
    } else {
        // Touches left from the last frame stay, without movement; ended ones go.
        touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                      [](const Touch& t) {
                                          return t.phase == TouchPhase::Ended ||
                                                 t.phase == TouchPhase::Canceled;
                                      }),
                       touches_.end());
        for (auto& t : touches_) {
            t.phase = TouchPhase::Stationary;
            t.deltaPosition = Vec2(0);
        }
    }
}

// A stroke queued before frame 5 begins is pressed in 5; its release is queued here and shows in
// 6.
void Input::EndFrame() {
    pressed_.clear();
    released_.clear();
    // A full stroke releases in the following frame.
    for (auto& k : strokeRelease_)
        queuedUp_.push_back(k);
    strokeRelease_.clear();
}

}  // namespace kerb
