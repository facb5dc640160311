/*
 * Tells the finish line which checkpoint the car has entered: the Finish object is looked up once
 * at start, and each contact tagged CarCollider hands this checkpoint's id to its FinishTrigger.
 */
#include "race/checkpoint_trigger.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "race/finish_trigger.h"

namespace kerb {

void CheckpointTrigger::OnStart() {
    finishT = world().Find("Finish");
    if (!finishT) Log::Warning("GameObject Finish not found. This is NO GOOD !");
}

void CheckpointTrigger::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("CarCollider")) return;
    if (SceneObject* f = finishT.get())
        if (auto* finish = f->GetComponent<FinishTrigger>()) finish->SetCheckPointState(id);
}

}  // namespace kerb
