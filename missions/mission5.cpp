/*
 * Runs the escort as a chain of trigger contacts: the take point opens the first checkpoint, each
 * checkpoint opens the next, and the last one opens the delivery point. The tag of the object
 * passed to ObjectTriggered picks the step, while curCheckpoint carries the progress from one
 * contact to the next. Delivery starts the MissionComplete routine, which ends the run.
 */
#include "missions/mission5.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace kerb {

// Every start begins at the take point, so that a second run can be driven again.
void Mission5::OnEnable() {
    curCheckpoint = 0;
    SetActive(takePoint, true);
    SetActive(deliveryPoint, false);
    for (auto& c : checkpoints)
        SetActive(c, false);
    ArrowOn(takePoint.get());
    SetStatus(kHud, "Meet Your Girlfriend");
}

SceneObject* Mission5::Checkpoint(int i) const {
    if (i >= 0 && i < int(checkpoints.size())) return checkpoints[i].get();
    Log::Warning(fmt::format("Mission5 on \"{}\": no checkpoint {} of {}", gameObject().Path(), i,
                             checkpoints.size()));
    return nullptr;
}

void Mission5::ObjectTriggered(SceneObject* go) {
    if (!go) return;
    if (go->CompareTag("DeliveryPoint")) {
        SetStatus(kHud, "");
        if (FirstWin()) StartRoutine(MissionComplete());
    } else if (go->CompareTag("TakePoint")) {
        SetActive(takePoint, false);
        SceneObject* next = Checkpoint(curCheckpoint);
        if (next) next->SetActive(true);
        Halt(world().FindWithTag("Player"));
        ArrowOn(next);
        SetStatus(kHud, "drive girlfriend in the city");
    } else if (go->CompareTag("Checkpoint")) {
        go->SetActive(false);
        // With three checkpoints, the first two contacts raise the index to 1 and 2 and open the
        // next checkpoint; the third makes it 3, the list's size, and opens the delivery point.
        ++curCheckpoint;
        if (curCheckpoint >= int(checkpoints.size())) {
            // Past the end (a stray checkpoint contact) counts as the last one, never beyond.
            curCheckpoint = int(checkpoints.size());
            SetStatus(kHud, "bring girlfriend to home");
            SetActive(deliveryPoint, true);
            ArrowOn(deliveryPoint.get());
        } else if (SceneObject* next = Checkpoint(curCheckpoint)) {
            next->SetActive(true);
            ArrowOn(next);
        }
    }
}

Routine Mission5::MissionComplete() {
    SetGameOver(true);
    ArrowOff();
    // The game-over flag is already set during this second, before the win panel comes up.
    co_await Wait{1.0f};
    PauseAndShowWin();
    SetInMission(false);
}

void Mission5::OnBtnContinue(bool withReward) {
    if (withReward) AddAward();
}

}  // namespace kerb
