#pragma once
// A one-shot pickup: reports the player to the object two levels up, hides, and comes
// back 1 s after the player has left. Off screen it stops its parent's spinning and
// switches its decoration off.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class Rotate;
class Renderer;

class CheckCube : public Component {
  public:
    std::string onTriggerMessage = "CheckCubeTriggered";
    ObjectRef myTransformParent;
    Ref<Rotate> myTransformParentRotate;
    Ref<Renderer> myRenderer;
    bool triggered = false;

    void OnEnable() override;
    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;

    void Restore();
    Routine Untriggered();

  private:
    bool restorePending_ = false;

    void SetChildrenActive(bool on);
    void SetSeen(bool seen);

    KERB_DECLARE(CheckCube, KERB_FIELDS(onTriggerMessage), KERB_STATE(triggered),
                 KERB_OPS(Restore, Untriggered))
};

}  // namespace kerb
