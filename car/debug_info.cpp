/*
 * Polls the steering wheel every frame and rewrites the text line only when a value differs from
 * the one last written. If either reference is empty, the frame is skipped and the remembered
 * values stay.
 */
#include "car/debug_info.h"

#include <fmt/format.h>

#include <bit>

#include "car/steering_wheel.h"
#include "engine/ui/widgets.h"

namespace kerb {

void DebugInfo::OnUpdate() {
    Text* text = debugText.get();
    SteeringWheel* wheel = steeringWheelController.get();
    if (!text || !wheel) return;
    // Compared by their bits: -0 and 0 read differently.
    float input = wheel->GetInput(), angle = wheel->GetAngle();
    uint32_t inputBits = std::bit_cast<uint32_t>(input), angleBits = std::bit_cast<uint32_t>(angle);
    bool pressed = wheel->isPressed();
    // The widget's own text is compared too, so a line overwritten by other code is restored.
    if (!shown_.empty() && inputBits == inputBits_ && angleBits == angleBits_ &&
        pressed == pressed_ && text->text() == shown_)
        return;
    shown_ = fmt::format("Input value: {} Angle value: {} Pressed: {}", input, angle,
                         pressed ? "True" : "False");
    inputBits_ = inputBits, angleBits_ = angleBits, pressed_ = pressed;
    text->SetText(shown_);
}

}  // namespace kerb
