#pragma once
// The pointer (a mouse, a scripted drag) on the UI and the touches it makes. A press and
// release on a button clicks it and a tap on a toggle flips it, by the same calls the
// scenario commands make; a press on an event trigger starts a drag that its pointer
// events follow; every press is also touch 0 of the engine's Input (the orbit camera reads
// touches), and the mouse wheel pinches with touches 1 and 2.
#include <functional>
#include <optional>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/input/input.h"

namespace kerb {

class World;

class PointerInput {
  public:
    explicit PointerInput(World& world) : world_(world) {}

    // The canvas the positions are in (see CanvasSize).
    void SetCanvas(Vec2 canvas) { canvas_ = canvas; }
    Vec2 canvas() const { return canvas_; }

    // Between frames, in canvas pixels (y up).
    void Press(Vec2 at);
    void Move(Vec2 to);
    void Release(Vec2 at);
    void Wheel(float steps);  // up is positive: closer
    bool pressed() const { return pressed_; }

    // Hands the touches made since the last frame to Input; call once before each frame.
    void BeforeFrame();

    // What the pointer did, in script terms (for recording).
    std::function<void()> onPress, onRelease;
    std::function<void(SceneObject&)> onClick;
    std::function<void(SceneObject&, bool on)> onToggle;
    // A press that moved before it was let go, on an event trigger or on no widget (null):
    // how far it moved, and in how many frames.
    std::function<void(SceneObject*, Vec2 delta, uint64_t frames)> onDrag;

  private:
    Vec2 Local(SceneObject& target, Vec2 at) const;

    World& world_;
    Vec2 canvas_{1280, 720};
    bool pressed_ = false;
    bool moved_ = false;  // since the press
    bool dragging_ = false;
    ObjectRef target_;
    Vec2 pressAt_{0}, last_{0};
    uint64_t pressFrame_ = 0;

    std::optional<Touch> touch_;  // touch 0 for the next frame
    bool touchDirty_ = false;
    float pinchSpan_ = 300, pinchDelta_ = 0;
    bool pinching_ = false;
};

}  // namespace kerb
