#include "race/put_theft_auto.h"

#include "engine/physics/collider.h"
#include "race/errand_support.h"

namespace kerb {

void PutTheftAuto::OnCreate() {
    playerCar = world().FindWithTag("Player");
}

void PutTheftAuto::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("CarCollider")) return;
    errand::SetDriven(theftCar.get(), false);
    errand::Park(theftCar.get());
    errand::SetDriven(playerCar.get(), true);
    // The camera stays on the stolen car a moment; the own car is held until then.
    Invoke("SetCamera", 1.0f);
}

void PutTheftAuto::SetCamera() {
    if (FollowCamera* c = cam.get()) c->SetTarget(playerCar.get());
    errand::Release(playerCar.get());
}

}  // namespace kerb
