#include "world/traffic_wheels.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace kerb {

void TrafficWheels::OnStart() {
    rend = gameObject().GetComponent<Renderer>();
    if (!rend)
        Log::Warning(fmt::format("TrafficWheels on \"{}\": no renderer, the wheels never spin",
                                 gameObject().Path()));
}

void TrafficWheels::OnUpdate() {
    // Off-screen wheels are not worth turning.
    Renderer* r = rend.get();
    if (!r || !r->isVisible()) return;
    if (glm::length(wheelDirection) <= 0) return;
    // A fixed rate: the mover's speed is not followed.
    Quat turn = AngleAxis(world().deltaTime() * speed * 100.0f, glm::normalize(wheelDirection));
    for (const ObjectRef* w : {&forwardWheels, &rearWheels})
        if (SceneObject* o = w->get()) o->SetLocalRotation(o->localRotation() * turn);
}

}  // namespace kerb
