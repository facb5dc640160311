/*
 * Passes the click to Missions::StartMission, or does nothing without a Missions.
 */
#include "race/brief_ok.h"

#include "engine/core/scene_object.h"
#include "race/missions.h"

namespace kerb {

void BriefOk::ButtonClick() {
    if (Missions* m = missions.get()) m->StartMission();
}

}  // namespace kerb
