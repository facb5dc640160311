#include "world/rotate.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace kerb {

void Rotate::OnStart() {
    if (!rend) rend = gameObject().GetComponentInChildren<Renderer>();
}

void Rotate::OnUpdate() {
    Renderer* r = rend.get();
    if (!r || !r->isVisible() || rotateSpeed <= 0) return;
    gameObject().Rotate(Vec3(0, rotateSpeed * world().deltaTime(), 0));
}

}  // namespace kerb
