/*
 * Adds twelve component types to the registry it is given, one call per type, and keeps no state
 * between calls. A new component of this folder needs both its include and its own Add line here.
 */
#include "core/core_types.h"

#include "core/consumable_object.h"
#include "core/game_car_list.h"
#include "core/game_controller.h"
#include "core/game_controller1.h"
#include "core/game_controller2.h"
#include "core/hub_links.h"
#include "core/interactivity.h"
#include "core/patches.h"
#include "core/player_money.h"
#include "core/player_money2.h"
#include "core/test.h"
#include "core/timer.h"
#include "core/utils.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/type_registry.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "hud/gui_controller.h"

namespace kerb {

void RegisterCoreTypes(TypeRegistry& registry) {
    registry.Add<ConsumableObject>();
    registry.Add<GameCarList>();
    registry.Add<GameController>();
    registry.Add<GameController1>();
    registry.Add<GameController2>();
    registry.Add<Interactivity>();
    registry.Add<Patches>();
    registry.Add<PlayerMoney>();
    registry.Add<PlayerMoney2>();
    // The one type here from a nested namespace, so its name has to be qualified.
    registry.Add<diagnostics::test>();
    registry.Add<Timer>();
    registry.Add<Utils>();
}

}  // namespace kerb
