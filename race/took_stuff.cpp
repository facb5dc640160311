/*
 * Hides endPoint at start and shows it once the car enters; both steps post their text through the
 * Message routine a second later.
 */
#include "race/took_stuff.h"

#include "engine/physics/collider.h"
#include "race/errand_support.h"

namespace kerb {

void TookStuff::OnStart() {
    guiController = errand::FindHud(world());
    if (SceneObject* e = endPoint.get()) e->SetActive(false);
    StartRoutine(Message(startMessage));
}

void TookStuff::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("CarCollider")) return;
    if (SceneObject* e = endPoint.get()) e->SetActive(true);
    StartRoutine(Message(triggerMessage));
}

// The text is taken by value so that the coroutine holds its own copy across the wait.
Routine TookStuff::Message(std::string message) {
    co_await Wait{1.0f};
    if (GUIController* g = guiController.get()) g->SetMissionString(message);
}

}  // namespace kerb
