#pragma once
// Delivery: pick up the goods ("DeliveryGO") and bring them to the delivery point
// ("DeliveryPoint"), led by the arrow. No time limit.
#include "missions/mission.h"

namespace kerb {

class Mission3 : public Mission {
  public:
    static constexpr int kHud = 2;

    ObjectRef objectToDelivery;
    ObjectRef deliveryPoint;

    void OnEnable() override;
    void ObjectTriggered(SceneObject* go) override;
    void OnBtnContinue(bool withReward);
    Routine MissionComplete();
};

}  // namespace kerb
