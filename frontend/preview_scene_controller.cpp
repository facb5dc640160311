#include "frontend/preview_scene_controller.h"

#include "engine/core/type_registry.h"

namespace kerb {

KERB_REGISTER_TYPE(PreviewSceneController) {
    type.Field("waitForAds", &PreviewSceneController::waitForAds)
        .Field("levels", &PreviewSceneController::levels)
        .Field("levelLabelT", &PreviewSceneController::levelLabelT)
        .Field("loadingLabelT", &PreviewSceneController::loadingLabelT)
        .Field("currentLevel", &PreviewSceneController::currentLevel);
}

}  // namespace kerb
