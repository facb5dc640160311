/*
 * Adds five component types to the registry it is given, one call per type. A new component of
 * this folder needs its include and its Add line here.
 */
#include "car/car_types.h"

#include "car/broken_lamp.h"
#include "car/car_lights.h"
#include "car/debug_info.h"
#include "car/steering_wheel.h"
#include "car/toggle_controls.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/type_registry.h"
#include "engine/ui/widgets.h"

namespace kerb {

void RegisterCarTypes(TypeRegistry& registry) {
    registry.Add<BrokenLamp>();
    registry.Add<CarLights>();
    registry.Add<DebugInfo>();
    registry.Add<SteeringWheel>();
    registry.Add<ToggleControls>();
}

}  // namespace kerb
