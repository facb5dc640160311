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

KERB_REGISTER_TYPE(Light) {
    type.Field("spot", &Light::spot)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range)
        .Field("spotAngle", &Light::spotAngle);
}

}  // namespace kerb
