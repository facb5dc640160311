#pragma once
// Spins an object about its own up axis while it is on screen.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "world/on_screen_watch.h"

namespace kerb {

class Renderer;

class Rotate : public Component {
  public:
    float rotateSpeed = 50;  // degrees per second
    Ref<Renderer> rend;

    void OnStart() override;
    void OnUpdate() override;
    void OnBecameVisible() override { onScreen_.MayBeSeen(); }

  private:
    OnScreenWatch onScreen_;

    KERB_DECLARE(Rotate, KERB_FIELDS(rotateSpeed), KERB_STATE(rend))
};

}  // namespace kerb
