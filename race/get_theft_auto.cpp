#include "race/get_theft_auto.h"

#include "engine/physics/collider.h"
#include "race/errand_support.h"

namespace kerb {

void GetTheftAuto::OnStart() {
    if (SceneObject* p = putPoint.get()) p->SetActive(false);
    playerCar = world().FindWithTag("Player");
    guiController = errand::FindHud(world());
    StartRoutine(Message(startMessage));
}

void GetTheftAuto::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("CarCollider")) return;
    if (SceneObject* p = putPoint.get()) p->SetActive(true);
    errand::Park(playerCar.get());
    errand::SetDriven(playerCar.get(), false);
    errand::SetDriven(theftCar.get(), true);
    // A car parked at an earlier drop-off could not move under the player otherwise.
    errand::Release(theftCar.get());
    if (FollowCamera* c = cam.get()) c->SetTarget(theftCar.get());
    StartRoutine(Message(triggerMessage));
    // Until then the stolen car cannot set off the drop-off point it starts next to.
    Invoke("ChangeTag", 5.0f);
}

Routine GetTheftAuto::Message(std::string message) {
    co_await Wait{1.0f};
    if (GUIController* g = guiController.get()) g->SetMissionString(message);
}

void GetTheftAuto::ChangeTag() {
    if (SceneObject* c = mainTheftCollider.get()) c->SetTag("CarCollider");
}

}  // namespace kerb
