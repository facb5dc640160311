#pragma once
// The on-screen steering wheel: a touch dragged about the wheel's centre turns it, it
// springs back when let go, and it publishes a steering input in -1..1 every frame.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/ui/widgets.h"

namespace kerb {

class SteeringWheel : public Component {
  public:
    // Set in the scene.
    Ref<Image> steeringWheel;  // its object carries a CanvasGroup and an EventTrigger
    float maxAngle = 500;
    float wheelFreeSpeed = 10;  // degrees per frame, not per second
    float centerDeadZoneRadius = 5;
    float defaultAlpha = 0.5f;
    float activeAlpha = 1;
    bool Interactable = true;

    // Taken before the first frame, or computed.
    ObjectRef wheelRect;
    Ref<CanvasGroup> canvasGroup;
    float wheelAngle = 0;
    float wheelTempAngle = 0;
    float wheelNewAngle = 0;
    bool isHold = false;
    Vec2 wheelCenter{0};
    Vec2 touchPos{0};
    Ref<EventTrigger> eventTrigger;
    bool useless = false;

    void OnStart() override;
    void OnUpdate() override;

    float GetInput() const;
    int GetAngle() const;
    bool isPressed() const { return isHold; }
    void SetControlType(int type) { useless = type != 2; }
    void SetupListeners();

  private:
    float DirectionAngle(Vec2 p) const;

    KERB_DECLARE(SteeringWheel,
                 KERB_FIELDS(steeringWheel, maxAngle, wheelFreeSpeed, centerDeadZoneRadius,
                             defaultAlpha, activeAlpha, Interactable),
                 KERB_STATE(wheelRect, canvasGroup),
                 KERB_STATE(wheelAngle, wheelTempAngle, wheelNewAngle, isHold, wheelCenter,
                            touchPos),
                 KERB_STATE(eventTrigger, useless),
                 KERB_OPS(GetInput, GetAngle, isPressed, SetControlType, SetupListeners))
};

}  // namespace kerb
