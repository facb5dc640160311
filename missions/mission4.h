#pragma once
// Find the car: find a parked car without the arrow, take it at its take point, then
// bring it to the delivery point before the countdown runs out.
#include "missions/mission.h"

namespace kerb {

class Mission4 : public Mission {
  public:
    static constexpr int kHud = 3;

    float timeToWin = 60;
    ObjectRef startPoint;
    ObjectRef carToDelivery;
    ObjectRef takePoint;
    ObjectRef deliveryPoint;
    ObjectRef closedContainer;

    void OnEnable() override;
    void ObjectTriggered(SceneObject* go) override;
    void TimeIsOut() override;
    void OnBtnContinue(bool withReward);
    Routine MissionComplete();
    Routine MissionLosed();

  private:
    bool missionLosed = false;

    void SwitchCar(int direction);

    KERB_DECLARE(Mission4, KERB_BASE(Mission),
                 KERB_FIELDS(timeToWin, startPoint, carToDelivery, takePoint, deliveryPoint,
                             closedContainer),
                 KERB_OPS(OnBtnContinue, MissionComplete, MissionLosed))
};

}  // namespace kerb
