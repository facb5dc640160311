#pragma once
// A text that rises and fades, then removes its own object.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

class Text;

class FloatingMessages : public Component {
  public:
    float speed = 100;
    float lifeTime = 2;
    ObjectRef myRectTransform;
    Ref<Text> myText;
    float alpha = 1;
    Color myColor;

    void OnStart() override;
    void OnUpdate() override;

    Routine Live();

    KERB_DECLARE(FloatingMessages, KERB_FIELDS(speed, lifeTime), KERB_STATE(alpha, myColor))
};

}  // namespace kerb
