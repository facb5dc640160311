#pragma once
// A text line with the steering wheel's values, for tuning the wheel on a device.
#include <cstdint>
#include <string>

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

  private:
    // What the line was last written from (none yet while shown_ is empty): a line that
    // would read the same is not formatted again every frame.
    uint32_t inputBits_ = 0, angleBits_ = 0;
    bool pressed_ = false;
    std::string shown_;
};

}  // namespace kerb
