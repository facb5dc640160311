#pragma once
// The base of the five city-mission scripts. The sequencer switches the mission object on,
// hands over the award and forwards the hub's time-out; contacts arrive as ObjectTriggered.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class GameController;
class GuiController;

class Mission : public Component {
  public:
    // Set in the scene: the same objects as in the sequencer's record.
    ObjectRef missionPoint;
    ObjectRef missionPointView;

    void OnCreate() override;

    virtual void TimeIsOut() {}
    virtual void ObjectTriggered(SceneObject* go) { (void)go; }
    void SetMoneyAward(int _moneyAward) { moneyAward = _moneyAward; }

  protected:
    int moneyAward = 0;
    Ref<GameController> gameCtrl;
    Ref<GuiController> guiCtrl;

    // The hub's parts, or nullptr when the scene lacks them.
    GameController* Game() const;
    GuiController* Gui() const;
};

}  // namespace kerb
