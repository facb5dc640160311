/*
 * Passes the click to Missions::CancelRace, or does nothing without a Missions.
 */
#include "race/cancel_race.h"

#include "engine/core/scene_object.h"
#include "race/missions.h"

namespace kerb {

void CancelRace::ButtonClick() {
    if (Missions* m = missions.get()) m->CancelRace();
}

}  // namespace kerb
