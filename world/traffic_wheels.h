#pragma once
// Spins a traffic car's wheels while its body is on screen.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "world/on_screen_watch.h"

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
    void OnBecameVisible() override { onScreen_.MayBeSeen(); }

  private:
    OnScreenWatch onScreen_;

    KERB_DECLARE(TrafficWheels, KERB_FIELDS(forwardWheels, rearWheels, wheelDirection, speed),
                 KERB_STATE(rend))
};

}  // namespace kerb
