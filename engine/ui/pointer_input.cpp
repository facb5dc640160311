#include "engine/ui/pointer_input.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"

namespace kerb {

Vec2 PointerInput::Local(SceneObject& target, Vec2 at) const {
    // Pointer events speak the widget's own position space (measured from its anchor), the
    // space a steering wheel keeps its centre in.
    Vec2 anchor{0.5f, 0.5f};
    for (const SceneObject* p = &target; p; p = p->parent())
        if (auto* r = p->GetComponent<RectTransform>()) anchor = r->anchor;
    return at - anchor * canvas_;
}

void PointerInput::Press(Vec2 at) {
    if (pressed_) Release(last_);
    pressed_ = true;
    moved_ = dragging_ = false;
    pressAt_ = last_ = at;
    pressFrame_ = world_.frame();
    if (onPress) onPress();
    SceneObject* hit = HitTest(world_, at, canvas_);
    target_ = hit ? hit->ref() : ObjectRef();
    if (hit)
        if (auto* e = hit->GetComponent<EventTrigger>()) {
            PointerEventData d{Local(*hit, at), Vec2(0), 0};
            e->Dispatch(PointerEventType::PointerDown, d);
        }
    touch_ = Touch{0, TouchPhase::Began, at, Vec2(0)};
    touchDirty_ = true;
}

void PointerInput::Move(Vec2 to) {
    if (!pressed_ || to == last_) return;
    Vec2 delta = to - last_;
    last_ = to;
    moved_ = true;
    if (SceneObject* t = target_.get())
        if (auto* e = t->GetComponent<EventTrigger>()) {
            PointerEventData d{Local(*t, to), delta, 0};
            if (!dragging_) e->Dispatch(PointerEventType::BeginDrag, d);
            dragging_ = true;
            e->Dispatch(PointerEventType::Drag, d);
        }
    if (touch_ && touchDirty_) {
        // Several moves within one frame are one movement of that frame.
        touch_->position = to;
        touch_->deltaPosition += delta;
        if (touch_->phase != TouchPhase::Began) touch_->phase = TouchPhase::Moved;
    } else {
        touch_ = Touch{0, TouchPhase::Moved, to, delta};
    }
    touchDirty_ = true;
}

void PointerInput::Release(Vec2 at) {
    if (!pressed_) return;
    Move(at);
    pressed_ = false;
    if (onRelease) onRelease();
    SceneObject* t = target_.get();
    target_ = {};
    if (touch_) {
        touch_->phase = TouchPhase::Ended;
        touch_->position = at;
        touchDirty_ = true;
    }
    auto* trigger = t ? t->GetComponent<EventTrigger>() : nullptr;
    if (trigger) {
        PointerEventData d{Local(*t, at), Vec2(0), 0};
        if (dragging_) trigger->Dispatch(PointerEventType::EndDrag, d);
        trigger->Dispatch(PointerEventType::PointerUp, d);
    }
    // A drag is a drag on an event trigger or on the view; on a button it is a click.
    if (!t || trigger) {
        if (moved_ && onDrag) onDrag(t, at - pressAt_, world_.frame() - pressFrame_);
        return;
    }
    // A click counts where it was let go, as on a phone: moving off the button cancels it.
    if (HitTest(world_, at, canvas_) != t) return;
    if (auto* b = t->GetComponent<Button>()) {
        if (b->Click() && onClick) onClick(*t);
    } else if (auto* g = t->GetComponent<Toggle>()) {
        if (g->Click() && onToggle) onToggle(*t, g->isOn());
    }
}

void PointerInput::Wheel(float steps) {
    pinchDelta_ -= steps * 20;
    pinching_ = true;
}

void PointerInput::BeforeFrame() {
    std::vector<Touch> touches;
    bool changed = touchDirty_;
    if (touch_) touches.push_back(*touch_);
    if (pinching_) {
        // Two fingers about the centre, moving apart or together by the wheel's turn.
        Vec2 c = canvas_ * 0.5f;
        float span = pinchSpan_ + pinchDelta_;
        TouchPhase phase = pinchDelta_ != 0 ? TouchPhase::Moved : TouchPhase::Ended;
        Vec2 half(pinchDelta_ * 0.5f, 0);
        touches.push_back({1, phase, c - Vec2(span * 0.5f, 0), -half});
        touches.push_back({2, phase, c + Vec2(span * 0.5f, 0), half});
        pinchSpan_ = span < 40 || span > 1000 ? 300 : span;
        pinching_ = pinchDelta_ != 0;  // the frame after the last turn lifts the fingers
        pinchDelta_ = 0;
        changed = true;
    }
    touchDirty_ = false;
    if (touch_) {
        // Handed on; from the next frame on it is held still, or gone once it ended.
        if (touch_->phase == TouchPhase::Ended)
            touch_.reset();
        else
            touch_ = Touch{0, TouchPhase::Stationary, touch_->position, Vec2(0)};
    }
    if (changed) world_.input().QueueTouches(std::move(touches));
}

}  // namespace kerb
