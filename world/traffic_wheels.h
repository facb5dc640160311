#pragma once
// Spins a traffic car's wheels while its body is on screen.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

class Renderer;

class TrafficWheels : public Component {
  public:
    ObjectRef forwardWheels;
    ObjectRef rearWheels;
    Vec3 wheelDirection{1, 0, 0};  // spin axis in the wheels' own frame
    float speed = 1;
    Ref<Renderer> rend;  // taken before the first frame

    void OnStart() override;
    void OnUpdate() override;

    KERB_DECLARE(TrafficWheels, KERB_FIELDS(forwardWheels, rearWheels, wheelDirection, speed),
                 KERB_STATE(rend))
};

}  // namespace kerb
