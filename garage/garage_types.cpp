/*
 * Hands each garage component class to a type registry with one Add call. Add takes the class as a
 * template argument and no instance, so the function creates no components, and the registry it
 * fills is the caller's.
 */
#include "garage/garage_types.h"

#include "core/player_money2.h"
#include "engine/core/assets.h"
#include "engine/core/type_registry.h"
#include "engine/render/renderer.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "garage/car_counter.h"
#include "garage/car_locker.h"
#include "garage/car_locker2.h"
#include "garage/car_part_category.h"
#include "garage/color_buttons.h"
#include "garage/color_setting.h"
#include "garage/common_part.h"
#include "garage/garage_controller.h"
#include "garage/garage_controller2.h"
#include "garage/garage_gui_controller.h"
#include "garage/gui_controller_garage.h"
#include "garage/length_setting.h"
#include "garage/mouse_orbit_improved.h"
#include "garage/original_part.h"
#include "garage/replaceable_part.h"
#include "garage/set_car_color.h"
#include "garage/textured_part.h"
#include "garage/tuning_controller.h"

namespace kerb {

// A new component in this folder needs its header included above and a line here. The list is
// alphabetical, ignoring case, which makes a missing entry easy to spot. ShownCarIndex has no
// entry because it is a free function, not a component.
void RegisterGarageTypes(TypeRegistry& registry) {
    registry.Add<CarCounter>();
    registry.Add<CarLocker>();
    registry.Add<CarLocker2>();
    registry.Add<CarPartCategory>();
    registry.Add<ColorButtons>();
    registry.Add<ColorSetting>();
    registry.Add<CommonPart>();
    registry.Add<GarageController>();
    registry.Add<GarageController2>();
    registry.Add<GarageGUIController>();
    registry.Add<GUIControllerGarage>();
    registry.Add<LengthSetting>();
    registry.Add<MouseOrbitImproved>();
    registry.Add<OriginalPart>();
    registry.Add<ReplaceablePart>();
    registry.Add<SetCarColor>();
    registry.Add<TexturedPart>();
    registry.Add<TuningController>();
}

}  // namespace kerb
