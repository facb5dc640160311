#include "race/gui_aspect_ratio_scale.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"

namespace kerb {

// Kept for layouts that follow the screen; no scene runs it.
void GUIAspectRatioScale::ScaleByRatio() {
    const Platform& p = world().platform();
    if (p.screenWidth <= 0 || p.screenHeight <= 0) return;
    const float w = float(p.screenWidth), h = float(p.screenHeight);
    if (sizeBy == SizeBy::Width)
        gameObject().SetLocalScale(Vec3(scaleOnRatio1.x, w / h * scaleOnRatio1.y, 1));
    else
        gameObject().SetLocalScale(Vec3(h / w * scaleOnRatio1.x, scaleOnRatio1.y, 1));
}

}  // namespace kerb
