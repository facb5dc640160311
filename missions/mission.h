#pragma once
// The base of the five city-mission scripts. The sequencer switches the mission object on,
// hands over the award and forwards the hub's time-out; contacts arrive as ObjectTriggered.
#include <string>
#include <utility>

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

    // From the continue to the close 1.2 s later the mission is over: its items and points
    // still show, but a contact or a time-out no longer counts (it would win or lose it
    // again, over the next mission). The sequencer opens it at every start.
    void SetClosed(bool closed) {
        closed_ = closed;
        if (!closed) won_ = false;
    }
    bool closed() const { return closed_; }
    // The scene's trigger bindings arrive here.
    void Contact(SceneObject* go) {
        if (!closed_) ObjectTriggered(go);
    }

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
    // True the first time this run reaches its goal: a goal that stays on (a delivery point)
    // can be reached again in the second before the win panel, which must not win twice.
    bool FirstWin() { return !std::exchange(won_, true); }
    void StopTimer();
    void StartTimer(float seconds);
    void PointOn();
    SceneObject* Hub() const;
    SceneObject* CurCar() const;
    // Velocity and angular velocity to zero (when the object has a body).
    static void Halt(SceneObject* o);
    static void SetActive(const ObjectRef& o, bool on);

    KERB_DECLARE(Mission, KERB_FIELDS(missionPoint, missionPointView),
                 KERB_STATE_PROPERTY(moneyAward, MoneyAward, SetMoneyAward), KERB_OPS(TimeIsOut),
                 KERB_OP_NAMED(ObjectTriggered, Contact), KERB_OPS(SetMoneyAward))

  private:
    bool closed_ = false;
    bool won_ = false;
};

}  // namespace kerb
