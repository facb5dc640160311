#include "car/debug_info.h"

#include <fmt/format.h>

#include "car/steering_wheel.h"
#include "engine/ui/widgets.h"

namespace kerb {

void DebugInfo::OnUpdate() {
    Text* text = debugText.get();
    SteeringWheel* wheel = steeringWheelController.get();
    if (!text || !wheel) return;
    text->SetText(fmt::format("Input value: {} Angle value: {} Pressed: {}", wheel->GetInput(),
                              wheel->GetAngle(), wheel->isPressed() ? "True" : "False"));
}

}  // namespace kerb
