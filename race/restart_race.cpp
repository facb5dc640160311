/*
 * Passes the click to Missions, which ignores it unless a race is running.
 */
#include "race/restart_race.h"

#include "engine/core/scene_object.h"
#include "race/missions.h"

namespace kerb {

void RestartRace::ButtonClick() {
    if (Missions* m = missions.get()) m->RestartRace();
}

}  // namespace kerb
