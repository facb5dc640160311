#include "world/rotate.h"

#include <cstring>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace kerb {

namespace {
// The turn of one frame: every spinner of a kind shares its speed and the frame its length,
// so the last one made is nearly always the one wanted.
Quat TurnAboutUp(float degrees) {
    thread_local bool known = false;
    thread_local float last = 0;
    thread_local Quat turn{1, 0, 0, 0};
    if (!known || std::memcmp(&degrees, &last, sizeof degrees) != 0) {
        known = true;
        last = degrees;
        turn = Euler(Vec3(0, degrees, 0));
    }
    return turn;
}
}  // namespace

void Rotate::OnStart() {
    if (!rend) rend = gameObject().GetComponentInChildren<Renderer>();
}

void Rotate::OnUpdate() {
    if (rotateSpeed <= 0 || !onScreen_.Visible(rend, gameObject())) return;
    SceneObject& o = gameObject();
    o.SetLocalRotation(o.localRotation() * TurnAboutUp(rotateSpeed * world().deltaTime()));
}

}  // namespace kerb
