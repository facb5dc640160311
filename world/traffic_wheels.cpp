#include "world/traffic_wheels.h"

#include <fmt/format.h>

#include <cstring>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace kerb {

namespace {
// The turn of one frame: the wheels of every car share it (the same rate, axis and frame),
// so the last one made is nearly always the one wanted.
Quat WheelTurn(float degrees, Vec3 axis) {
    thread_local float lastDegrees = 0;
    thread_local Vec3 lastAxis{0};
    thread_local Quat turn{1, 0, 0, 0};
    if (std::memcmp(&degrees, &lastDegrees, sizeof degrees) != 0 ||
        std::memcmp(&axis, &lastAxis, sizeof axis) != 0) {
        lastDegrees = degrees;
        lastAxis = axis;
        turn = AngleAxis(degrees, glm::normalize(axis));
    }
    return turn;
}
}  // namespace

void TrafficWheels::OnStart() {
    rend = gameObject().GetComponent<Renderer>();
    if (!rend)
        Log::Warning(fmt::format("TrafficWheels on \"{}\": no renderer, the wheels never spin",
                                 gameObject().Path()));
}

void TrafficWheels::OnUpdate() {
    // Off-screen wheels are not worth turning.
    if (!onScreen_.Visible(rend, gameObject())) return;
    if (glm::length(wheelDirection) <= 0) return;
    // A fixed rate: the mover's speed is not followed.
    Quat turn = WheelTurn(world().deltaTime() * speed * 100.0f, wheelDirection);
    for (const ObjectRef* w : {&forwardWheels, &rearWheels})
        if (SceneObject* o = w->get()) o->SetLocalRotation(o->localRotation() * turn);
}

}  // namespace kerb
