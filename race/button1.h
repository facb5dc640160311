#pragma once
// The race scene's buttons: the click arrives through the button's UI event bound in the
// scene to ButtonClick(); each kind of button overrides it.
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kerb {

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
};

class Button1 : public Component {
  public:
    float clickDelay = 0.5f;
    ScreenRect rect;
    bool buttonPressed = false;
    int originFontSize = 0;
    Color originFontColor = Color::Clear();
    std::string clickSound = "click_letter";

    // Prepares the click sound; subclasses that look things up do so first.
    void OnStart() override;
    virtual void ButtonClick();

    KERB_DECLARE(Button1, KERB_FIELDS(clickDelay),
                 KERB_STATE(buttonPressed, originFontSize, originFontColor),
                 KERB_FIELDS(clickSound), KERB_OPS(ButtonClick))
};

}  // namespace kerb
