/*
 * Hands the folder's components to the caller's registry, one Add each; a new component needs its
 * own line here to be registered with them.
 */
#include "hud/hud_types.h"

#include "engine/core/type_registry.h"
#include "engine/ui/widgets.h"
#include "hud/expanding_messages.h"
#include "hud/floating_messages.h"
#include "hud/gui_controller.h"
#include "hud/translating_panel.h"

namespace kerb {

void RegisterHudTypes(TypeRegistry& registry) {
    registry.Add<ExpandingMessages>();
    registry.Add<FloatingMessages>();
    registry.Add<GuiController>();
    registry.Add<TranslatingPanel>();
}

}  // namespace kerb
