#pragma once
// A car's paint palette: paints the car's pieces and colours the garage's colour buttons.
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

class ColorSetting : public Component {
  public:
    Color carColor = Color::White();
    std::vector<Material*> carMaterial;  // carMaterial[i] goes to colorableParts[i]
    std::vector<ObjectRef> colorableParts;
    std::vector<Color> carColors;
    std::vector<ObjectRef> colorBtns;  // objects with an Image
    float btnOpacity = 1;

    void OnStart() override;

    void SetColor(int num);
    void PaintCar();
    void SetColorButtons();

    KERB_DECLARE(ColorSetting,
                 KERB_FIELDS(carColor, carMaterial, colorableParts, carColors, colorBtns,
                             btnOpacity),
                 KERB_OPS(SetColor, PaintCar, SetColorButtons))
};

}  // namespace kerb
