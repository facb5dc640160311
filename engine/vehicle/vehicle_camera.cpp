#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/vehicle/vehicle.h"

namespace kerb {

const char* ToString(HandlingType t) {
    switch (t) {
        case HandlingType::Simulator:
            return "Simulator";
        case HandlingType::Racing:
            return "Racing";
        case HandlingType::SemiArcade:
            return "SemiArcade";
        case HandlingType::Drift:
            return "Drift";
        case HandlingType::Fun:
            return "Fun";
        case HandlingType::Custom:
            return "Custom";
    }
    return "Unknown";
}

void ChaseRig::Follow(SceneObject& camera, const SceneObject& target, float dt) const {
    // Behind the car's heading on the ground plane, so that a car on its nose does not
    // throw the camera under the street.
    Vec3 heading = target.forward();
    heading.y = 0;
    float len = glm::length(heading);
    heading = len > 1e-4f ? heading / len : kForward;
    Vec3 focus = target.position();
    Vec3 wanted = focus - heading * distance + kUp * height;
    Vec3 pos = wanted;
    // A car put somewhere else (a respawn, a scripted place) is not chased across town.
    constexpr float kSnapDistance = 50.0f;
    if (damping > 0 && dt >= 0 && glm::distance(camera.position(), wanted) < kSnapDistance)
        pos = glm::mix(camera.position(), wanted, 1.0f - std::exp(-damping * dt));
    camera.SetPosition(pos);
    camera.SetRotation(LookRotation(focus - pos));
}

void VehicleCamera::SetTarget(SceneObject* car) {
    target = ObjectRef(car);
}

void VehicleCamera::OnLateUpdate() {
    SceneObject* t = target.get();
    if (!t || t == &gameObject()) return;
    ChaseRig{distance, height, damping}.Follow(gameObject(), *t, world().deltaTime());
}

void FollowCamera::OnLateUpdate() {
    SceneObject* t = target.get();
    if (!t || t == &gameObject()) return;
    ChaseRig{distance, height, damping}.Follow(gameObject(), *t, world().deltaTime());
}

}  // namespace kerb
