/*
 * Forwards the click to Paused::SetPause; the object is looked up at creation, its component at
 * each click, and a missing one leaves the click without effect.
 */
#include "race/continue.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "race/paused.h"

namespace kerb {

void Continue::OnCreate() {
    pausedT = world().Find("Paused");
    if (!pausedT) Log::Warning("GameObject Paused not found. This is NO GOOD !");
}

void Continue::ButtonClick() {
    if (SceneObject* o = pausedT.get())
        if (auto* p = o->GetComponent<Paused>()) p->SetPause();
}

}  // namespace kerb
