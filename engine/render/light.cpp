/*
 * Keeps a light registered with its world's render system from enable until disable.
 */
#include "engine/render/light.h"

#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace kerb {

void Light::OnEnable() {
    world().render().Add(this);
}
void Light::OnDisable() {
    world().render().Remove(this);
}

}  // namespace kerb
