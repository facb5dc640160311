/*
 * Adds the mission components to the registry the caller passes in, with the shared Mission base
 * ahead of the numbered missions.
 */
#include "missions/missions_types.h"

#include "core/game_controller.h"
#include "engine/core/type_registry.h"
#include "engine/render/renderer.h"
#include "hud/gui_controller.h"
#include "missions/check_cube.h"
#include "missions/mission.h"
#include "missions/mission1.h"
#include "missions/mission2.h"
#include "missions/mission3.h"
#include "missions/mission4.h"
#include "missions/mission5.h"
#include "missions/missions_controller.h"
#include "missions/navigator.h"
#include "missions/prize_money.h"
#include "missions/start_point.h"
#include "world/rotate.h"

namespace kerb {

// A new component needs its own Add line here and its header included above, since Add takes the
// type itself as its template argument.
void RegisterMissionsTypes(TypeRegistry& registry) {
    registry.Add<CheckCube>();
    registry.Add<Mission>();
    registry.Add<Mission1>();
    registry.Add<Mission2>();
    registry.Add<Mission3>();
    registry.Add<Mission4>();
    registry.Add<Mission5>();
    registry.Add<MissionsController>();
    registry.Add<Navigator>();
    registry.Add<PrizeMoney>();
    registry.Add<StartPoint>();
}

}  // namespace kerb
