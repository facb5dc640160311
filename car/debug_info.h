#pragma once
// A text line with the steering wheel's values, for tuning the wheel on a device.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class Text;
class SteeringWheel;

class DebugInfo : public Component {
  public:
    Ref<Text> debugText;
    Ref<SteeringWheel> steeringWheelController;

    void OnUpdate() override;

    KERB_DECLARE(DebugInfo, KERB_FIELDS(debugText, steeringWheelController))
};

}  // namespace kerb
