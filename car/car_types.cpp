#include "car/car_types.h"

#include "car/broken_lamp.h"
#include "car/car_lights.h"
#include "car/debug_info.h"
#include "car/steering_wheel.h"
#include "car/toggle_controls.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/platform/random.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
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
