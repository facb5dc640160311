#pragma once
// The finish line, on the object named "Finish": records the checkpoints in their order and
// tells the race HUD when the car crosses it after all of them.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class FinishTrigger : public Component {
  public:
    std::vector<bool> checkpoint;  // one per checkpoint, in the order they must be passed
    ObjectRef guiController;       // the object named "GUIController"

    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;

    void SetCheckPointState(int _id);
    bool AllCheckPointsChecked() const;

    KERB_DECLARE(FinishTrigger, KERB_FIELDS(checkpoint), KERB_STATE(guiController),
                 KERB_OPS(SetCheckPointState, AllCheckPointsChecked))
};

}  // namespace kerb
