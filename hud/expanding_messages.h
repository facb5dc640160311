#pragma once
// A text that grows and fades, then removes its own object.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

class Text;

class ExpandingMessages : public Component {
  public:
    float speed = 100;
    float lifeTime = 2;
    Color color = Color::White();
    ObjectRef myRectTransform;
    Ref<Text> myText;
    float alpha = 1;
    Color myColor;

    void OnStart() override;
    void OnUpdate() override;

    Routine Live();

    KERB_DECLARE(ExpandingMessages, KERB_FIELDS(speed, lifeTime, color), KERB_STATE(alpha, myColor))
};

}  // namespace kerb
