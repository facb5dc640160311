/*
 * Keeps one flag per checkpoint, set through SetCheckPointState, and sends RaceOver to the HUD
 * object when the car enters with all of them set.
 */
#include "race/finish_trigger.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace kerb {

void FinishTrigger::OnStart() {
    guiController = world().Find("GUIController");
    if (!guiController) Log::Warning("GameObject GUIController not found. This is NO GOOD !");
}

void FinishTrigger::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("CarCollider") || !AllCheckPointsChecked()) return;
    if (SceneObject* gui = guiController.get())
        gui->SendMessage("RaceOver", {}, Receiver::Required);
}

void FinishTrigger::SetCheckPointState(int _id) {
    // A checkpoint counts only once the one before it has.
    if (_id < 0 || _id >= int(checkpoint.size())) return;
    // With three flags still false, id 2 is ignored until 0 and then 1 have been reported.
    if (_id == 0 || checkpoint[size_t(_id - 1)]) checkpoint[size_t(_id)] = true;
}

bool FinishTrigger::AllCheckPointsChecked() const {
    // An empty list also gives true, so a course without checkpoints ends at the first crossing.
    return std::all_of(checkpoint.begin(), checkpoint.end(), [](bool b) { return b; });
}

}  // namespace kerb
