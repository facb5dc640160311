#pragma once
// Swaps the main and illumination textures of a model while the part is chosen.
#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class TexturedPart : public Component {
  public:
    Texture* tuningTexture = nullptr;
    Texture* tuningIlluminTexture = nullptr;
    ObjectRef texturingModel;

    void OnBtnPart(bool selected);

    KERB_DECLARE(TexturedPart, KERB_FIELDS(tuningTexture, tuningIlluminTexture, texturingModel),
                 KERB_OPS(OnBtnPart))
};

}  // namespace kerb
