/*
 * Remembers one off-screen renderer by id, so repeated calls return before the handle is resolved.
 */
#include "world/on_screen_watch.h"

#include "engine/render/renderer.h"

namespace kerb {

Renderer* OnScreenWatch::Visible(const Ref<Renderer>& rend, const SceneObject& self) {
    if (quiet_ && rend.id() == quietFor_) return nullptr;
    // Still set here only when rend names a different renderer.
    quiet_ = false;
    Renderer* r = rend.get();
    if (!r) return nullptr;
    if (r->isVisible()) return r;
    if (&r->gameObject() == &self) {
        quiet_ = true;
        quietFor_ = rend.id();
    }
    return nullptr;
}

}  // namespace kerb
