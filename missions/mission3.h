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

    KERB_DECLARE(Mission3, KERB_BASE(Mission), KERB_FIELDS(objectToDelivery, deliveryPoint),
                 KERB_OPS(OnBtnContinue, MissionComplete))
};

}  // namespace kerb
