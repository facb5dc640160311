#pragma once
// Installs a copy of a part model at the car's chassis while the part is chosen.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

class ColorSetting;

class ReplaceablePart : public Component {
  public:
    ObjectRef tuningPart;
    Vec3 correctionAngle{0, 0, 0};
    Vec3 correctionPos{0, 0, 0};
    ObjectRef chassis;
    Ref<ColorSetting> colorSetting;
    ObjectRef installedPart;
    ObjectRef car;

    void OnEnable() override;

    void OnBtnPart(bool selected);
    // Installed copies keep the colours of their model.
    void PaintPart() {}
    void ShowTuningPart();
    void HideTuningPart();
    // Offers the meshes of `part` and of its direct children to the car's deformation.
    void SetDeformation(SceneObject* part);

    KERB_DECLARE(ReplaceablePart,
                 KERB_FIELDS(tuningPart, correctionAngle, correctionPos, chassis, colorSetting),
                 KERB_STATE(installedPart), KERB_STATE(car),
                 KERB_OPS(OnBtnPart, PaintPart, ShowTuningPart, HideTuningPart, SetDeformation))
};

}  // namespace kerb
