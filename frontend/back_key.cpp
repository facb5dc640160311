/*
 * Clicks the Button on the same object in the frame Escape is released; without one, nothing
 * happens.
 */
#include "frontend/back_key.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/widgets.h"

namespace kerb {

void BackKey::OnUpdate() {
    if (!world().input().GetKeyUp("Escape")) return;
    if (auto* b = gameObject().GetComponent<Button>()) b->Click();
}

}  // namespace kerb
