#include "garage/color_buttons.h"

#include "engine/ui/widgets.h"

namespace kerb {

void ColorButtons::PaintBtns(Ref<SetCarColor> _setCarColor) {
    setCarColor = _setCarColor;
    SetCarColor* car = setCarColor.get();
    if (!car) return;
    // Buttons beyond a short palette keep their colour; their press is refused.
    for (size_t i = 0; i < colorBtns.size() && i < car->carColors.size(); ++i)
        if (Image* img = colorBtns[i].get()) img->color = car->carColors[i];
}

void ColorButtons::OnBtnColor(int num) {
    if (SetCarColor* car = setCarColor.get()) car->SetColor(num);
}

}  // namespace kerb
