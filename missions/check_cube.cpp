#include "missions/check_cube.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "world/rotate.h"

namespace kerb {

void CheckCube::OnStart() {
    SceneObject* parent = gameObject().parent();
    myTransformParent = parent;
    myTransformParentRotate = parent ? parent->GetComponent<Rotate>() : nullptr;
    myRenderer = gameObject().GetComponent<Renderer>();
    Renderer* r = myRenderer.get();
    SetSeen(r && r->isVisible());
}

void CheckCube::OnBecameVisible() {
    SetSeen(true);
}
void CheckCube::OnBecameInvisible() {
    SetSeen(false);
}

void CheckCube::SetSeen(bool seen) {
    if (Rotate* rot = myTransformParentRotate.get()) rot->SetEnabled(seen);
    SetChildrenActive(seen);
}

void CheckCube::SetChildrenActive(bool on) {
    // A copy: switching a child may run hooks that change the hierarchy.
    std::vector<ObjectRef> kids(gameObject().children().begin(), gameObject().children().end());
    for (auto& k : kids)
        if (SceneObject* c = k.get()) c->SetActive(on);
}

void CheckCube::OnTriggerEnter(Collider& other) {
    if (triggered || !other.gameObject().CompareTag("Player")) return;
    triggered = true;
    SceneObject* parent = myTransformParent.get();
    SceneObject* receiver = parent ? parent->parent() : nullptr;
    if (receiver)
        receiver->SendMessage(onTriggerMessage, Value(parent), Receiver::Required);
    else
        Log::Warning(fmt::format("CheckCube \"{}\" has no object two levels up for {}",
                                 gameObject().Path(), onTriggerMessage));
    if (Renderer* r = myRenderer.get()) r->SetEnabled(false);
    SetChildrenActive(false);
}

void CheckCube::OnTriggerExit(Collider& other) {
    if (triggered && other.gameObject().CompareTag("Player")) Restore();
}

// The finding mission restores its marker while switching the mission on, before the
// marker itself is on: the restore then starts when it comes on.
void CheckCube::Restore() {
    if (!IsActiveAndEnabled()) {
        restorePending_ = true;
        return;
    }
    StartRoutine(Untriggered());
}

void CheckCube::OnEnable() {
    if (!restorePending_) return;
    restorePending_ = false;
    StartRoutine(Untriggered());
}

Routine CheckCube::Untriggered() {
    co_await Wait{1.0f};
    // A restore asked for before this cube's first frame has no renderer taken yet.
    if (!myRenderer) myRenderer = gameObject().GetComponent<Renderer>();
    if (Renderer* r = myRenderer.get()) r->SetEnabled(true);
    SetChildrenActive(true);
    triggered = false;
}

}  // namespace kerb
