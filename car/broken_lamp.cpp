#include "car/broken_lamp.h"

#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/random.h"

namespace kerb {

void BrokenLamp::OnStart() {
    StartRoutine(Flicker());
}

Routine BrokenLamp::Flicker() {
    // Game-time waits: the flicker holds still while play is paused.
    for (;;) {
        SetChildrenActive(false);
        co_await Wait(world().random().Range(0.0f, 0.2f));
        SetChildrenActive(true);
        co_await Wait(world().random().Range(0.0f, 0.2f));
        SetChildrenActive(false);
        co_await Wait(world().random().Range(0.0f, 0.2f));
        SetChildrenActive(true);
        co_await Wait(world().random().Range(1.0f, 5.0f));
    }
}

void BrokenLamp::SetChildrenActive(bool on) {
    // Listed anew each time: children may come and go between steps. A copy, because
    // switching a child can re-parent or add objects while we walk.
    std::vector<SceneObject*> kids = gameObject().children();
    for (SceneObject* child : kids)
        child->SetActive(on);
}

}  // namespace kerb
