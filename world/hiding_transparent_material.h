#pragma once
// Takes the material away while the object is off screen (transparent materials cost
// even when nothing of them is seen) and gives it back, with its scrolling, in view.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class Renderer;
class Material;
class MovingTexture;

class HidingTransparentMaterial : public Component {
  public:
    Ref<Renderer> myRenderer;
    Material* myMaterial = nullptr;
    Ref<MovingTexture> movingTex;

    void OnStart() override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;

    KERB_DECLARE(HidingTransparentMaterial)
};

}  // namespace kerb
