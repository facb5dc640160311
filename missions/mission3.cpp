#include "missions/mission3.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace kerb {

// Every start begins with the goods on the street: after a finished run the delivery
// point would otherwise pay again without the goods.
void Mission3::OnEnable() {
    SetActive(objectToDelivery, true);
    SetActive(deliveryPoint, false);
    SetStatus(kHud, "");
    ArrowOn(objectToDelivery.get());
}

void Mission3::ObjectTriggered(SceneObject* go) {
    SetStatus(kHud, "");
    if (!go) return;
    Log::Info(go->tag());
    if (go->CompareTag("DeliveryGO")) {
        SetActive(objectToDelivery, false);
        SetActive(deliveryPoint, true);
        ArrowOn(deliveryPoint.get());
    } else if (go->CompareTag("DeliveryPoint") && FirstWin()) {
        StartRoutine(MissionComplete());
    }
}

Routine Mission3::MissionComplete() {
    // The pause stays refused from here to the continue (see Mission1).
    SetGameOver(true);
    ArrowOff();
    co_await Wait{1.0f};
    PauseAndShowWin();
    SetInMission(false);
}

void Mission3::OnBtnContinue(bool withReward) {
    if (withReward) AddAward();
}

}  // namespace kerb
