/*
 * Passes the click to Missions::AbortMission, or does nothing without a Missions.
 */
#include "race/brief_cancel.h"

#include "engine/core/scene_object.h"
#include "race/missions.h"

namespace kerb {

void BriefCancel::ButtonClick() {
    if (Missions* m = missions.get()) m->AbortMission();
}

}  // namespace kerb
