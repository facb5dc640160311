#pragma once
// A small city for the mission tests, built as the city scene is: the hub tagged "MAIN"
// with its controller, countdown, HUD and money; the sequencer with five mission points
// whose trigger volumes are bound to it; the five mission objects with their items,
// checkpoints and points, each bound to its script; the brief, win and lose panels with
// their buttons. The player's car enters and leaves the trigger volumes through physics.
#include <string>
#include <vector>

#include "core/game_controller.h"
#include "core/player_money.h"
#include "core/timer.h"
#include "engine/core/value.h"
#include "engine/ui/widgets.h"
#include "hud/gui_controller.h"
#include "missions/missions_controller.h"
#include "tests/support/test_world.h"

namespace kerb::test {

class City : public TestWorld {
  protected:
    static constexpr int kAwards[5] = {100, 200, 300, 400, 500};

    void SetUp() override {
        BuildCity(world);
        Frames(2);
    }
    // Builds into `w` (also from a scene builder, for scene reloads).
    void BuildCity(World& w);

    // --- driving -----------------------------------------------------------------------
    void Drive(SceneObject* trigger) { EnterTrigger(trigger, car); }
    void Leave() { LeaveTrigger(car); }
    // Reaches mission point k and accepts the brief with its OK button.
    void TakeMission(int k);
    bool Continue() { return Click(winContinue); }
    bool ContinueAfterLoss() { return Click(loseContinue); }
    // Through a trigger and out again.
    void DriveThrough(SceneObject* trigger) {
        Drive(trigger);
        Leave();
    }

    // --- reading -----------------------------------------------------------------------
    bool On(SceneObject* o) const { return o && o->activeSelf(); }
    int Money() const { return money->GetMoney(); }
    std::string Status(int k) const { return gui->missionStatus[k]->text(); }
    std::string Reward() const { return rewardTxt->text(); }
    int PointsOn() const;
    float TimeScale() const { return world.timeScale(); }

    // --- the hub -----------------------------------------------------------------------
    SceneObject* hub = nullptr;
    GameController* game = nullptr;
    Timer* timer = nullptr;
    GuiController* gui = nullptr;
    PlayerMoney* money = nullptr;
    SceneObject* car = nullptr;
    SceneObject* arrow = nullptr;
    Text* rewardTxt = nullptr;
    Text* timerTxt = nullptr;

    // --- panels ------------------------------------------------------------------------
    SceneObject *brief = nullptr, *briefOk = nullptr, *briefCancel = nullptr;
    SceneObject *winGui = nullptr, *winContinue = nullptr;
    SceneObject *loseGui = nullptr, *loseContinue = nullptr;
    SceneObject* panelTimer = nullptr;
    std::vector<SceneObject*> missionGui;

    // --- the sequencer -----------------------------------------------------------------
    MissionsController* missions = nullptr;
    std::vector<SceneObject*> points, views, missionObjs;

    // --- mission pieces ----------------------------------------------------------------
    std::vector<SceneObject*> items;            // 0: collect
    std::vector<SceneObject*> raceCheckpoints;  // 1: timed checkpoints
    SceneObject *startTrigger = nullptr, *raceHeading = nullptr;
    SceneObject *goods = nullptr, *dropPoint = nullptr;  // 2: delivery
    SceneObject *kolvak = nullptr, *kolvakParking = nullptr, *takePoint = nullptr,
                *takeMarker = nullptr, *carDelivery = nullptr,
                *container = nullptr;                      // 3: find the car
    SceneObject *girlTake = nullptr, *girlHome = nullptr;  // 4: escort
    std::vector<SceneObject*> route;

  private:
    SceneObject* TriggerBox(World& w, const std::string& name, SceneObject* parent, Vec3 pos,
                            const std::string& tag = "Untagged");
    // A trigger volume that calls ObjectTriggered on the mission with its own object.
    SceneObject* MissionTrigger(World& w, const std::string& name, SceneObject* mission, Vec3 pos,
                                const std::string& tag);
};

// A binding as scene data makes it: target, component type, operation, fixed argument.
Value Bind(SceneObject* target, const std::string& type, const std::string& op, Value arg = {});

}  // namespace kerb::test
