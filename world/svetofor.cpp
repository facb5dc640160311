#include "world/svetofor.h"

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace kerb {

void svetofor::OnCollisionEnter(const Collision& collision) {
    // The other body's object: the player's car carries its tag on the body, not on
    // each of its colliders.
    SceneObject* other =
        collision.rigidbody ? &collision.rigidbody->gameObject() : collision.gameObject;
    if (!other || !other->CompareTag("Player") || triggered) return;
    triggered = true;
    auto* body = gameObject().AddComponent<Rigidbody>();
    // A knocked pole falls.
    body->useGravity = true;
}

}  // namespace kerb
