#include "race/check_points.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "race/missions.h"

namespace kerb {

void CheckPoints::OnCreate() {
    if (SceneObject* o = world().Find("Missions"))
        missions = o->GetComponent<Missions>();
    else
        Log::Warning("GameObject Missions not found. This is NO GOOD !");
    for (SceneObject* child : gameObject().children())
        if (child->CompareTag("Stuff")) ++goldCount;
}

void CheckPoints::OnEnable() {
    goldFinded = 0;
    // Collected pieces hide themselves either way; a new run undoes both.
    for (SceneObject* child : gameObject().children()) {
        child->SetActive(true);
        if (auto* r = child->GetComponent<Renderer>()) r->SetEnabled(true);
    }
    if (Missions* m = missions.get()) m->SetGoldCount(goldCount);
}

void CheckPoints::OnDisable() {
    // A race cancelled or restarted in the second after its last piece is not won.
    CancelInvoke("Complete");
}

void CheckPoints::GoldFind() {
    ++goldFinded;
    Missions* m = missions.get();
    if (!m) return;
    m->GoldFinded();
    if (goldCount == goldFinded) Invoke("Complete", 1.0f);
}

void CheckPoints::Complete() {
    if (Missions* m = missions.get()) m->MissionComplete();
}

}  // namespace kerb
