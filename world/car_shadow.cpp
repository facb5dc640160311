#include "world/car_shadow.h"

#include "engine/core/scene_object.h"

namespace kerb {

void CarShadow::OnStart() {
    _facing = gameObject().rotation();
}

void CarShadow::OnLateUpdate() {
    SceneObject* car = gameObject().parent();
    if (!car) return;
    // Look rotation on the left: the starting rotation is applied first.
    gameObject().SetRotation(LookRotation(car->forward(), kUp) * _facing);
}

}  // namespace kerb
