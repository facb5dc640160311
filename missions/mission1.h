#pragma once
// Collect: every child of the mission object is an item to reach. No time limit.
#include <vector>

#include "missions/mission.h"

namespace kerb {

class Mission1 : public Mission {
  public:
    static constexpr int kHud = 0;

    void OnEnable() override;
    void ObjectTriggered(SceneObject* artefact) override;
    void OnBtnContinue(bool withReward);
    Routine MissionComplete();

  private:
    std::vector<ObjectRef> artefacts;
    int curArtefact = 0;
    bool gathered_ = false;

    void ShowCount();

    KERB_DECLARE(Mission1, KERB_BASE(Mission), KERB_OPS(OnBtnContinue, MissionComplete))
};

}  // namespace kerb
