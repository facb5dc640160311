#pragma once
// The race scene's pause toggle, on the object named "Paused". Opening waits a quarter
// second (an interstitial is asked for first); closing is at once.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class GUIController;

class Paused : public Component {
  public:
    Ref<GUIController> guiController;
    bool paused = false;

    void OnStart() override;
    void OnUpdate() override;
    void SetPause();
    // Reached by the delayed call "Pause".
    void Pause();

    KERB_DECLARE(Paused, KERB_FIELDS(guiController), KERB_STATE(paused), KERB_OPS(SetPause, Pause))
};

}  // namespace kerb
