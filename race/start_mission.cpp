/*
 * Has Missions open the brief, then hides its own button; refusing the brief shows it again.
 */
#include "race/start_mission.h"

#include "engine/core/scene_object.h"
#include "race/missions.h"

namespace kerb {

void StartMission::ButtonClick() {
    if (Missions* m = missions.get()) m->ShowMission();
    gameObject().SetActive(false);
}

}  // namespace kerb
