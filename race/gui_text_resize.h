#pragma once
// Text sizing against a reference screen height; the scene's texts are sized already.
#include "engine/core/component.h"

namespace kerb {

class GUITextResize : public Component {
  public:
    int basicHeight = 480;

    KERB_DECLARE(GUITextResize, KERB_FIELDS(basicHeight))
};

}  // namespace kerb
