#pragma once
// The showroom's row of colour buttons for the car on show.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "garage/set_car_color.h"

namespace kerb {

class Image;

class ColorButtons : public Component {
  public:
    std::vector<Ref<Image>> colorBtns;
    Ref<SetCarColor> setCarColor;

    void PaintBtns(Ref<SetCarColor> _setCarColor);
    void OnBtnColor(int num);

    KERB_DECLARE(ColorButtons, KERB_FIELDS(colorBtns), KERB_STATE(setCarColor),
                 KERB_OPS(PaintBtns, OnBtnColor))
};

}  // namespace kerb
