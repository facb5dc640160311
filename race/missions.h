#pragma once
// The race series: which race comes next (saved under "current_mission"), its brief, start,
// award, restart and cancel. Sits on the object named "Missions".
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "race/mission_def.h"

namespace kerb {

class GUIController;
class PlayerMoney;

class Missions : public Component {
  public:
    std::vector<MissionDef> mission;
    int curMission = 0;
    Ref<GUIController> guiController;
    Ref<PlayerMoney> money;
    int goldCount = 0;
    int goldFinded = 0;

    void OnStart() override;

    void ShowMission();
    void StartMission();
    void AbortMission();
    void MissionComplete();
    void SetGoldCount(int count);
    void GoldFinded();
    void RestartRace();
    void CancelRace();
    void RaceStarted();

  private:
    // The race in play, or nullptr once the series is finished.
    MissionDef* Current();
    bool CurrentOrLog(const char* op);

    KERB_DECLARE(Missions, KERB_FIELDS(mission, curMission, guiController, money),
                 KERB_STATE(goldCount), KERB_STATE(goldFinded),
                 KERB_OPS(ShowMission, StartMission, AbortMission, MissionComplete, SetGoldCount,
                          GoldFinded, RestartRace, CancelRace, RaceStarted))

  private:
    // A race's content is on: restart and cancel have something to act on.
    bool raceRunning_ = false;
};

}  // namespace kerb
