/*
 * Adds the frontend's component classes to the caller's registry, one Add call for each class. The
 * component headers are included here because each class is named as a template argument, while
 * callers need only the forward-declared TypeRegistry.
 */
#include "frontend/frontend_types.h"

#include "engine/core/type_registry.h"
#include "engine/ui/widgets.h"
#include "frontend/ads_manager.h"
#include "frontend/ads_periodically.h"
#include "frontend/ads_run_at_start.h"
#include "frontend/ads_show_at_start.h"
#include "frontend/back_key.h"
#include "frontend/level_loader.h"
#include "frontend/main_menu_controller.h"
#include "frontend/preview_scene_controller.h"
#include "frontend/screen_fader.h"

namespace kerb {

void RegisterFrontendTypes(TypeRegistry& registry) {
    registry.Add<AdsManager>();
    registry.Add<AdsPeriodically>();
    registry.Add<AdsRunAtStart>();
    registry.Add<AdsShowAtStart>();
    registry.Add<BackKey>();
    registry.Add<LevelLoader>();
    registry.Add<MainMenuController>();
    registry.Add<PreviewSceneController>();
    registry.Add<ScreenFader>();
}

}  // namespace kerb
