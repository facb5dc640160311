#pragma once
// The base of the five city-mission scripts. The sequencer switches the mission object on,
// hands over the award and forwards the hub's time-out; contacts arrive as ObjectTriggered.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class GameController;
class GuiController;

class GameController;
class GuiController;
class World;

// The city hub (tagged "MAIN") and its controller and HUD; warns when there is none.
bool FindCityHub(World& world, Ref<GameController>& gameCtrl, Ref<GuiController>& guiCtrl);

class Mission : public Component {
  public:
    // Set in the scene: the same objects as in the sequencer's record.
    ObjectRef missionPoint;
    ObjectRef missionPointView;

    void OnCreate() override;

    virtual void TimeIsOut() {}
    virtual void ObjectTriggered(SceneObject* go) { (void)go; }
    void SetMoneyAward(int _moneyAward) { moneyAward = _moneyAward; }
    int MoneyAward() const { return moneyAward; }

  protected:
    int moneyAward = 0;
    Ref<GameController> gameCtrl;
    Ref<GuiController> guiCtrl;

    // Shared steps of the scripts; each tolerates a scene that lacks the piece it touches.
    void SetStatus(int hudIndex, const std::string& text);
    SceneObject* MissionGui(int hudIndex) const;
    SceneObject* PanelTimer() const;
    // The first sliding panel on `panel` or below it slides in or out.
    void Slide(SceneObject* panel, bool show);
    void ArrowOn(SceneObject* target);
    void ArrowOff();
    void PauseAndShowWin();
    void PauseAndShowLose();
    void SetInMission(bool on);
    void SetGameOver(bool on);
    void AddAward();
    void StopTimer();
    void StartTimer(float seconds);
    void PointOn();
    SceneObject* Hub() const;
    SceneObject* CurCar() const;
    // Velocity and angular velocity to zero (when the object has a body).
    static void Halt(SceneObject* o);
    static void SetActive(const ObjectRef& o, bool on);

    KERB_DECLARE(Mission, KERB_FIELDS(missionPoint, missionPointView),
                 KERB_PROPERTY(moneyAward, MoneyAward, SetMoneyAward),
                 KERB_OPS(TimeIsOut, ObjectTriggered, SetMoneyAward))
};

}  // namespace kerb
