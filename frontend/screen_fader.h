#pragma once
// The logo scene: fades its image in, holds it, fades it out and loads the next scene.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/ui/widgets.h"

namespace kerb {

class ScreenFader : public Component {
  public:
    float fadeSpeed = 1.5f;
    float showLogoDelay = 5;
    std::string nextLevelName;
    Ref<Image> image;
    Color colorWhite{1, 1, 1, 0};  // fade-out target: transparent
    Color colorBlack{1, 1, 1, 1};  // fade-in target: opaque
    bool up = true;

    void OnCreate() override;
    void OnUpdate() override;
    void ShowLogo();

  private:
    Color color_ = colorWhite;  // the faded colour, kept even without an image

    KERB_DECLARE(ScreenFader, KERB_FIELDS(fadeSpeed, showLogoDelay, nextLevelName),
                 KERB_STATE(image), KERB_FIELDS(colorWhite, colorBlack, up), KERB_OPS(ShowLogo))
};

}  // namespace kerb
