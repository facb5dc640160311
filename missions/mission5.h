#pragma once
// Escort: meet the girlfriend at the take point, drive her through the checkpoints in
// order and bring her home to the delivery point. No time limit.
#include <vector>

#include "missions/mission.h"

namespace kerb {

class Mission5 : public Mission {
  public:
    static constexpr int kHud = 4;

    ObjectRef takePoint;
    ObjectRef deliveryPoint;
    std::vector<ObjectRef> checkpoints;

    void OnEnable() override;
    void ObjectTriggered(SceneObject* go) override;
    void OnBtnContinue(bool withReward);
    Routine MissionComplete();

  private:
    int curCheckpoint = 0;

    SceneObject* Checkpoint(int i) const;

    KERB_DECLARE(Mission5, KERB_BASE(Mission), KERB_FIELDS(takePoint, deliveryPoint, checkpoints),
                 KERB_OPS(OnBtnContinue, MissionComplete))
};

}  // namespace kerb
