#pragma once
// The on-screen box of a UI widget, for drawing and for the pointer. The widget's position
// (its object's world x and y, pixels, y up) is measured from the anchor, a point of the
// canvas given as fractions of its size, and marks the pivot of the box. The outermost
// box of an object chain gives the anchor of everything in it; a widget without a size
// fills its parent widget's box.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/type_registry.h"

namespace kerb {

class RectTransform : public Component {
  public:
    Vec2 size{0};             // pixels; zero: the widget's own default size
    Vec2 anchor{0.5f, 0.5f};  // (0, 0) bottom left of the canvas, (1, 1) top right
    Vec2 pivot{0.5f, 0.5f};   // where in the box the position sits

    KERB_DECLARE(RectTransform, KERB_FIELDS(size, anchor, pivot))
};

}  // namespace kerb
