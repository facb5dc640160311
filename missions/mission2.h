#pragma once
// Timed checkpoints: reach every child tagged "Checkpoint" before the countdown, which
// starts when the player drives out of the start trigger.
#include <vector>

#include "missions/mission.h"

namespace kerb {

class Mission2 : public Mission {
  public:
    static constexpr int kHud = 1;

    ObjectRef startPoint;
    float timeToWin = 0;
    std::vector<ObjectRef> checkpoints;
    int curCheckpoint = 0;
    bool missionLosed = false;

    void OnEnable() override;
    void ObjectTriggered(SceneObject* checkpoint) override;
    void TimeIsOut() override;
    void OnBtnContinue(bool withReward);
    void StartRace();
    Routine MissionComplete();
    Routine MissionLosed();

  private:
    void ShowCount();

    KERB_DECLARE(Mission2, KERB_BASE(Mission), KERB_FIELDS(startPoint, timeToWin, checkpoints),
                 KERB_STATE(curCheckpoint, missionLosed),
                 KERB_OPS(StartRace, OnBtnContinue, MissionComplete, MissionLosed))
};

}  // namespace kerb
