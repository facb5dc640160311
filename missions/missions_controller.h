#pragma once
// The city's mission list: points open briefs, OK starts the mission object, the win or
// lose panel's continue hands the continue to the script and closes the mission.
#include <string>
#include <vector>

#include "core/hub_links.h"
#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/core/type_registry.h"
#include "engine/core/value_traits.h"

namespace kerb {

class GameController;
class GuiController;

struct MissionDef2 {
    int missionNum = 0;
    ObjectRef missionPoint;
    ObjectRef missionPointView;
    Sprite* missionBrief = nullptr;
    std::string missionDef;
    ObjectRef missionObject;
    int moneyAward = 0;

    KERB_RECORD(MissionDef2, missionNum, missionPoint, missionPointView, missionBrief, missionDef,
                missionObject, moneyAward)
};

class MissionsController : public MissionTimeOut {
  public:
    std::vector<MissionDef2> mission;
    int curLevel = 0;
    Ref<GameController> gameCtrl;
    Ref<GuiController> guiCtrl;

    void OnCreate() override;

    void MissionPointTriggered(int missionNum);
    void MissionPointUntriggered();
    void OnBtnBriefOk();
    void OnBtnBriefCancel();
    void OnBtnContinueMissionComplete(bool withReward);
    void TimeIsOut() override;

    // Internal steps; public so that the registry can name them.
    void ShowBrief();
    Routine DisableMissionObjects();

  private:
    MissionDef2* Current();
    SceneObject* CurrentGui() const;
    void SetFlags(bool inMission, float timeScale, bool gameOver);
    void SetPointsActive(bool on);

    KERB_DECLARE(MissionsController, KERB_FIELDS(mission), KERB_STATE(curLevel, gameCtrl, guiCtrl),
                 KERB_OPS(MissionPointTriggered, MissionPointUntriggered, OnBtnBriefOk,
                          OnBtnBriefCancel, OnBtnContinueMissionComplete, TimeIsOut, ShowBrief,
                          DisableMissionObjects))

  private:
    // Closes the mission at `level` after the continue's delay, unless it was started again.
    Routine CloseMission(int level, int startsBefore);

    // Counts mission starts, so that a delayed close can tell whether its mission was
    // started again meanwhile.
    int starts_ = 0;
    int startedLevel_ = -1;
};

}  // namespace kerb
