#include "car/steering_wheel.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace kerb {

void SteeringWheel::OnStart() {
    SetupListeners();
}

void SteeringWheel::SetupListeners() {
    Image* picture = steeringWheel.get();
    if (!picture) {
        Log::Warning(
            fmt::format("SteeringWheel on \"{}\": steeringWheel is not set", gameObject().Path()));
        return;
    }
    SceneObject& o = picture->gameObject();
    wheelRect = ObjectRef(o);
    canvasGroup = o.GetComponent<CanvasGroup>();
    // A widget's screen position is its object's local position.
    wheelCenter = Vec2(o.localPosition().x, o.localPosition().y);
    if (canvasGroup) {
        canvasGroup->alpha = defaultAlpha;
    } else {
        Log::Warning(fmt::format("SteeringWheel: \"{}\" has no CanvasGroup", o.Path()));
    }

    eventTrigger = o.GetComponent<EventTrigger>();
    if (!eventTrigger) {
        Log::Warning(fmt::format("SteeringWheel: \"{}\" has no EventTrigger", o.Path()));
        return;
    }
    // Through a reference, so that a trigger outliving the wheel calls nothing.
    Ref<SteeringWheel> self(this);
    eventTrigger->Add(PointerEventType::PointerDown, [self](PointerEventData& e) {
        SteeringWheel* w = self.get();
        if (!w) return;
        e.Use();
        w->isHold = true;
        w->touchPos = e.position;
        // Only later movement turns the wheel, so a press never makes it jump.
        w->wheelTempAngle = w->DirectionAngle(w->touchPos);
    });
    eventTrigger->Add(PointerEventType::Drag, [self](PointerEventData& e) {
        SteeringWheel* w = self.get();
        if (!w) return;
        e.Use();
        w->touchPos = e.position;
    });
    eventTrigger->Add(PointerEventType::EndDrag, [self](PointerEventData&) {
        if (SteeringWheel* w = self.get()) w->isHold = false;
    });
}

void SteeringWheel::OnUpdate() {
    if (useless) return;

    if (!isHold) {
        if (canvasGroup) canvasGroup->alpha = defaultAlpha;
        if (wheelAngle != 0) {
            if (std::fabs(wheelFreeSpeed) > std::fabs(wheelAngle)) {
                // Snapped to the centre; the next frame shows and sends it.
                wheelAngle = 0;
                return;
            }
            wheelAngle += wheelAngle > 0 ? -wheelFreeSpeed : wheelFreeSpeed;
        }
    } else if (Interactable) {
        if (canvasGroup) canvasGroup->alpha = activeAlpha;
        wheelNewAngle = DirectionAngle(touchPos);
        if (glm::distance(touchPos, wheelCenter) > centerDeadZoneRadius) {
            // The direction angle is unsigned, so the side of the touch gives the sign.
            float change = wheelNewAngle - wheelTempAngle;
            wheelAngle += touchPos.x > wheelCenter.x ? change : -change;
        }
        wheelAngle = std::clamp(wheelAngle, -maxAngle, maxAngle);
        wheelTempAngle = wheelNewAngle;
    }

    if (SceneObject* rect = wheelRect.get()) rect->SetLocalEulerAngles(Vec3(0, 0, -wheelAngle));
    gameObject().SendMessage("SetWheelInput", Value(GetInput()), Receiver::Optional);
}

float SteeringWheel::GetInput() const {
    // Halves go to the even neighbour (the default rounding mode).
    double hundredths = std::nearbyint(double(wheelAngle) / double(maxAngle) * 100.0);
    // +0.0 folds a negative zero, which would print as "-0".
    return float(hundredths / 100.0) + 0.0f;
}

int SteeringWheel::GetAngle() const {
    return int(std::floor(wheelAngle));
}

float SteeringWheel::DirectionAngle(Vec2 p) const {
    Vec2 v = p - wheelCenter;
    const Vec2 up(0, 1);
    double lengths = double(glm::length(v)) * double(glm::length(up));
    if (lengths < 1e-15) return 0;
    double cosine = std::clamp(double(glm::dot(v, up)) / lengths, -1.0, 1.0);
    return float(std::acos(cosine) * 57.29578);
}

}  // namespace kerb
