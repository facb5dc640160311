#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/handle.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace kerb {

namespace {
// An override as the pass reads it, in a byte: -1 none, 1 seen, 0 any other forced value.
int8_t Forced(int v) {
    return v < 0 ? -1 : v == 1 ? 1 : 0;
}
}  // namespace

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

void RenderSystem::Link(size_t i, uint32_t slot) {
    if (slot >= firstBySlot_.size()) firstBySlot_.resize(size_t(slot) + 1, -1);
    kept_[i].nextOnObject = firstBySlot_[slot];
    firstBySlot_[slot] = int32_t(i);
}

void RenderSystem::Unlink(size_t i, uint32_t slot) {
    for (int32_t* link = &firstBySlot_[slot]; *link >= 0; link = &kept_[size_t(*link)].nextOnObject)
        if (size_t(*link) == i) {
            *link = kept_[i].nextOnObject;
            return;
        }
}

void RenderSystem::Add(Renderer* r) {
    if (r->index_ >= 0 && size_t(r->index_) < renderers_.size() && renderers_[r->index_] == r)
        return;
    SceneObject& o = r->gameObject();
    o.WatchPlacement(kMovedForRender);
    r->index_ = int(renderers_.size());
    renderers_.push_back(r);
    kept_.push_back({o.position(), Forced(r->visibilityOverride), r->visible_, -1});
    Link(renderers_.size() - 1, detail::IdOf(&o).index);
    ++changes_;
}

void RenderSystem::Remove(Renderer* r) {
    size_t i = size_t(r->index_);
    if (r->index_ < 0 || i >= renderers_.size() || renderers_[i] != r) return;
    // A hole keeps the others where they are (and in order: hooks follow the order
    // renderers were switched on); the list closes up when holes are many.
    renderers_[i] = nullptr;
    ++holes_;
    Unlink(i, detail::IdOf(&r->gameObject()).index);
    r->index_ = -1;
    ++changes_;
}

void RenderSystem::Compact() {
    size_t n = 0;
    for (size_t i = 0; i < renderers_.size(); ++i) {
        if (!renderers_[i]) continue;
        firstBySlot_[detail::IdOf(&renderers_[i]->gameObject()).index] = -1;
        renderers_[n] = renderers_[i];
        kept_[n] = kept_[i];
        renderers_[n]->index_ = int(n);
        ++n;
    }
    renderers_.resize(n);
    kept_.resize(n);
    holes_ = 0;
    for (size_t i = n; i-- > 0;)  // from the back, so that each object's list is in order
        Link(i, detail::IdOf(&renderers_[i]->gameObject()).index);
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

void RenderSystem::TakeMoved() {
    refreshed_ = 0;
    world_.TakeMoved(kMovedForRender, [this](SceneObject& o, uint32_t slot) {
        if (slot >= firstBySlot_.size()) return;
        for (int32_t i = firstBySlot_[slot]; i >= 0; i = kept_[size_t(i)].nextOnObject) {
            kept_[size_t(i)].at = o.position();
            ++refreshed_;
        }
    });
}

void RenderSystem::UpdateVisibility() {
    if (holes_ > 64 && holes_ > renderers_.size() / 2) Compact();
    // Positions of what moved since the last pass; the rest are as they were.
    TakeMoved();
    if (overrideWrites_ != VisibilityOverride::writes()) {
        overrideWrites_ = VisibilityOverride::writes();
        for (size_t i = 0; i < renderers_.size(); ++i)
            if (renderers_[i]) kept_[i].forced = Forced(renderers_[i]->visibilityOverride);
    }
    std::vector<std::pair<Vec3, float>> eyes;
    eyes.reserve(cameras_.size());
    for (auto* c : cameras_)
        eyes.emplace_back(c->gameObject().position(), c->farClipPlane);
    // Hooks may switch renderers on or off: the list as it was when the pass began is
    // walked, copied only when the first hook is about to run. What is kept holds until a
    // hook moves something, switches a renderer on or off or writes an override; from
    // there on each renderer is read as it is.
    std::vector<Renderer*> rest;
    const std::vector<Renderer*>* list = &renderers_;
    size_t base = 0;  // what is kept of (*list)[i] is kept_[base + i]
    const uint64_t changes = changes_;
    bool kept = true;
    for (size_t i = 0; i < list->size();) {
        size_t k = i++;
        kept = kept && changes_ == changes && overrideWrites_ == VisibilityOverride::writes() &&
               world_.movedWaiting(kMovedForRender) == 0;
        int forced;
        bool visible;
        Vec3 p(0);
        if (!(*list)[k]) continue;  // a hole
        if (kept) {
            const Kept& c = kept_[base + k];
            forced = c.forced;
            visible = c.visible;
            p = c.at;
        } else {
            const Renderer* r = (*list)[k];
            if (!r->IsActiveAndEnabled()) continue;
            forced = r->visibilityOverride;
            visible = r->visible_;
            if (forced < 0 && !eyes.empty()) p = r->gameObject().position();
        }
        bool seen;
        if (forced >= 0) {
            seen = forced == 1;
        } else if (eyes.empty()) {
            seen = true;
        } else {
            seen = false;
            for (auto& [e, far] : eyes)
                if (glm::distance(p, e) <= far) {
                    seen = true;
                    break;
                }
        }
        if (seen == visible) continue;
        Renderer* r = (*list)[k];
        if (list == &renderers_) {
            rest.assign(renderers_.begin() + std::ptrdiff_t(i), renderers_.end());
            list = &rest;
            base = i;
            i = 0;
        }
        r->visible_ = seen;
        size_t at = size_t(r->index_);
        if (r->index_ >= 0 && at < renderers_.size() && renderers_[at] == r) kept_[at].visible = seen;
        NotifyVisibility(r->gameObject(), seen);
    }
}

}  // namespace kerb
