#pragma once
// One checkpoint of a course: reports its place in the order to the finish line.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class CheckpointTrigger : public Component {
  public:
    int id = 0;
    ObjectRef finishT;  // the object named "Finish"

    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;

    KERB_DECLARE(CheckpointTrigger, KERB_FIELDS(id), KERB_STATE(finishT))
};

}  // namespace kerb
