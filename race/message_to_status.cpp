/*
 * Finds the HUD at start and, when a collider tagged "CarCollider" enters, writes the point's text
 * to the status line.
 */
#include "race/message_to_status.h"

#include "engine/physics/collider.h"
#include "race/errand_support.h"

namespace kerb {

void MessageToStatus::OnStart() {
    guiController = errand::FindHud(world());
}

void MessageToStatus::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("CarCollider")) return;
    // The HUD keeps its preface and epilogue, so the next gold counted in a race with showStatus
    // overwrites this text.
    if (GUIController* g = guiController.get()) g->SetMissionString(message);
}

Routine MessageToStatus::Message(std::string text) {
    co_await Wait{1.0f};
    if (GUIController* g = guiController.get()) g->SetMissionString(text);
}

}  // namespace kerb
