/*
 * Looks up the object named "Missions" on creation and keeps its component; if there is no such
 * object, the reference stays as it was.
 */
#include "race/start_race.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "race/missions.h"

namespace kerb {

void StartRace::OnCreate() {
    if (SceneObject* o = world().Find("Missions"))
        missions = o->GetComponent<Missions>();
    else
        Log::Warning("GameObject Missions not found. This is NO GOOD !");
}

}  // namespace kerb
