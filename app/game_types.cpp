/*
 * Fills the given registry by handing it to the register function of the engine and then of each
 * game folder, so it has to run before anything looks a component type up by name.
 */
#include "app/game_types.h"

#include "car/car_types.h"
#include "core/core_types.h"
#include "engine/engine_types.h"
#include "frontend/frontend_types.h"
#include "garage/garage_types.h"
#include "hud/hud_types.h"
#include "missions/missions_types.h"
#include "race/race_types.h"
#include "world/world_types.h"

namespace kerb::app {

void RegisterGameTypes(TypeRegistry& registry) {
    RegisterEngineTypes(registry);
    RegisterCoreTypes(registry);
    RegisterCarTypes(registry);
    RegisterWorldTypes(registry);
    RegisterMissionsTypes(registry);
    RegisterHudTypes(registry);
    RegisterGarageTypes(registry);
    RegisterRaceTypes(registry);
    RegisterFrontendTypes(registry);
}

}  // namespace kerb::app
