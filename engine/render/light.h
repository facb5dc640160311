#pragma once
// A light placed in the scene besides the sun: a spot (headlamp beams, along the object's
// forward) or a point light. Only drawing reads it; the logic switches its object on and off.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kerb {

class Light : public Component {
  public:
    bool spot = true;  // false: a point light
    Color color{1, 0.95f, 0.8f, 1};
    float intensity = 2.0f;
    float range = 30.0f;      // metres to where it has faded out
    float spotAngle = 40.0f;  // full cone, degrees

    void OnEnable() override;
    void OnDisable() override;

    KERB_DECLARE(Light, KERB_FIELDS(spot, color, intensity, range, spotAngle))
};

}  // namespace kerb
