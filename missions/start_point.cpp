/*
 * Sends StartRace to the parent object when something tagged Player leaves the trigger, then
 * switches its own object off.
 */
#include "missions/start_point.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"

namespace kerb {

void StartPoint::OnTriggerExit(Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    if (SceneObject* mission = gameObject().parent())
        mission->SendMessage("StartRace", {}, Receiver::Required);
    else
        Log::Warning(
            fmt::format("StartPoint \"{}\" has no mission object above it", gameObject().Path()));
    // Reached with or without a parent, so the warning path disables the trigger too.
    gameObject().SetActive(false);
}

}  // namespace kerb
