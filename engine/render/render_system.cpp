#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace kerb {

void NotifyVisibility(SceneObject& o, bool seen) {
    // Copied: a hook may add or remove components.
    std::vector<Component*> comps;
    for (auto& c : o.components())
        comps.push_back(c.get());
    uint32_t hook = seen ? kHookBecameVisible : kHookBecameInvisible;
    for (auto* c : comps) {
        if (!(c->type().hooks() & hook)) continue;
        if (seen)
            c->OnBecameVisible();
        else
            c->OnBecameInvisible();
    }
}

void RenderSystem::Add(Renderer* r) {
    if (std::find(renderers_.begin(), renderers_.end(), r) == renderers_.end())
        renderers_.push_back(r);
}
void RenderSystem::Remove(Renderer* r) {
    renderers_.erase(std::remove(renderers_.begin(), renderers_.end(), r), renderers_.end());
}
void RenderSystem::Add(Camera* c) {
    if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
}
void RenderSystem::Remove(Camera* c) {
    cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), c), cameras_.end());
}

void RenderSystem::Add(Light* l) {
    if (std::find(lights_.begin(), lights_.end(), l) == lights_.end()) lights_.push_back(l);
}
void RenderSystem::Remove(Light* l) {
    lights_.erase(std::remove(lights_.begin(), lights_.end(), l), lights_.end());
}

void RenderSystem::UpdateVisibility() {
    std::vector<std::pair<Vec3, float>> eyes;
    eyes.reserve(cameras_.size());
    for (auto* c : cameras_)
        eyes.emplace_back(c->gameObject().position(), c->farClipPlane);
    // Hooks may switch renderers on or off: the list as it was when the pass began is
    // walked, copied only when the first hook is about to run.
    std::vector<Renderer*> rest;
    const std::vector<Renderer*>* list = &renderers_;
    for (size_t i = 0; i < list->size();) {
        Renderer* r = (*list)[i++];
        if (!r->IsActiveAndEnabled()) continue;
        bool seen;
        if (r->visibilityOverride >= 0) {
            seen = r->visibilityOverride == 1;
        } else if (eyes.empty()) {
            seen = true;
        } else {
            seen = false;
            Vec3 p = r->gameObject().position();  // kept by the object while it is unchanged
            for (auto& [e, far] : eyes)
                if (glm::distance(p, e) <= far) {
                    seen = true;
                    break;
                }
        }
        if (seen == r->visible_) continue;
        if (list == &renderers_) {
            rest.assign(renderers_.begin() + std::ptrdiff_t(i), renderers_.end());
            list = &rest;
            i = 0;
        }
        r->visible_ = seen;
        NotifyVisibility(r->gameObject(), seen);
    }
}

}  // namespace kerb
