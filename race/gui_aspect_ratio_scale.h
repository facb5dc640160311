#pragma once
// Aspect-ratio scaling of a UI piece; the layout is fixed in the scene, so it stays idle.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kerb {

class GUIAspectRatioScale : public Component {
  public:
    enum class SizeBy { Width = 0, Height = 1 };

    SizeBy sizeBy = SizeBy::Width;
    float sizePercent = 0;
    Vec2 scaleOnRatio1{0.1f, 0.1f};

  private:
    void ScaleByRatio();

    KERB_DECLARE(GUIAspectRatioScale, KERB_FIELDS(sizeBy, sizePercent, scaleOnRatio1))
};

}  // namespace kerb
