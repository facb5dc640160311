/*
 * Adds the component types to the registry the caller owns, one Add per type, keeping nothing
 * itself.
 */
#include "world/world_types.h"

#include "engine/core/assets.h"
#include "engine/core/type_registry.h"
#include "engine/render/renderer.h"
#include "engine/vehicle/path_mover.h"
#include "world/car_behaviour.h"
#include "world/car_shadow.h"
#include "world/city_grid.h"
#include "world/hiding_transparent_material.h"
#include "world/moving_texture.h"
#include "world/rotate.h"
#include "world/svetofor.h"
#include "world/traffic_move.h"
#include "world/traffic_wheels.h"
#include "world/universal_trigger.h"

namespace kerb {

// A new component needs its header included above and its own Add here. OnScreenWatch has none
// because it is a plain member of Rotate and TrafficWheels, not a Component.
void RegisterWorldTypes(TypeRegistry& registry) {
    registry.Add<CarBehaviour>();
    registry.Add<CarShadow>();
    registry.Add<CityGrid>();
    registry.Add<HidingTransparentMaterial>();
    registry.Add<MovingTexture>();
    registry.Add<Rotate>();
    registry.Add<svetofor>();
    registry.Add<TrafficMove>();
    registry.Add<TrafficWheels>();
    registry.Add<UniversalTrigger>();
}

}  // namespace kerb
