#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace kerb {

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

namespace {

// World positions of one pass's renderers. Each is computed as SceneObject::position()
// does it (the same operations in the same order, so the same bits), but in one walk from
// the root, reusing the ancestors the previous renderer shared: a car's body and wheels
// place the car once. Valid while no hook runs (hooks may move objects).
class Placer {
  public:
    Vec3 PositionOf(const SceneObject& o) {
        const SceneObject* chain[kMax];
        int n = 0;
        for (const SceneObject* p = &o; p; p = p->parent()) {
            if (n == kMax) return o.position();  // deeper than kept here
            chain[n++] = p;
        }
        // chain[n - 1] is the root; walk down from it, keeping the shared part.
        int shared = 0;
        while (shared < count_ && shared < n && nodes_[shared] == chain[n - 1 - shared])
            ++shared;
        if (shared == n) return levels_[n - 1].position;
        // Carried in a local: reading back what was just stored stalls.
        Level up = shared > 0 ? Full(shared - 1) : Level{};
        for (int k = shared; k < n; ++k) {
            const SceneObject* node = chain[n - 1 - k];
            nodes_[k] = node;
            Level l;
            if (k == 0) {
                l.position = node->localPosition();
                l.rotation = node->localRotation();
                l.scale = node->localScale();
                l.full = true;
            } else {
                l.position = up.position + up.rotation * (up.scale * node->localPosition());
                if (k + 1 < n) {  // a parent here: its rotation and scale are needed now
                    l.rotation = glm::normalize(up.rotation * node->localRotation());
                    l.scale = up.scale * node->localScale();
                    l.full = true;
                }
            }
            levels_[k] = l;
            up = l;
        }
        count_ = n;
        return up.position;
    }
    void Forget() { count_ = 0; }

  private:
    static constexpr int kMax = 32;
    struct Level {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1};
        bool full = false;
    };
    Level& Full(int k) {
        Level& l = levels_[k];
        if (!l.full) {
            const Level& up = levels_[k - 1];  // level 0 is always full
            l.rotation = glm::normalize(up.rotation * nodes_[k]->localRotation());
            l.scale = up.scale * nodes_[k]->localScale();
            l.full = true;
        }
        return l;
    }
    const SceneObject* nodes_[kMax];
    Level levels_[kMax];
    int count_ = 0;
};

// Renderers, their objects and those objects' parents are all over the heap: ask for them
// a few renderers ahead, each stage reading what an earlier one fetched.
void Prefetch(const std::vector<Renderer*>& list, size_t i) {
    constexpr size_t kRenderer = 24, kObject = 12, kParent = 6;
    // An object's transform and parent sit past its name and tag, up to its third line.
    auto lines = [](const void* p) {
        auto* c = static_cast<const char*>(p);
        __builtin_prefetch(c + 64);
        __builtin_prefetch(c + 128);
        __builtin_prefetch(c + 159);
    };
    size_t n = list.size();
    if (i + kRenderer < n) {
        __builtin_prefetch(list[i + kRenderer]);
        __builtin_prefetch(reinterpret_cast<const char*>(list[i + kRenderer]) + 64);
    }
    if (i + kObject < n) lines(&list[i + kObject]->gameObject());
    if (i + kParent < n)
        if (const SceneObject* p = list[i + kParent]->gameObject().parent()) lines(p);
}

}  // namespace

void RenderSystem::UpdateVisibility() {
    std::vector<std::pair<Vec3, float>> eyes;
    eyes.reserve(cameras_.size());
    for (auto* c : cameras_)
        eyes.emplace_back(c->gameObject().position(), c->farClipPlane);
    Placer placer;
    // Hooks may switch renderers on or off: the list as it was when the pass began is
    // walked, copied only when the first hook is about to run.
    std::vector<Renderer*> rest;
    const std::vector<Renderer*>* list = &renderers_;
    for (size_t i = 0; i < list->size();) {
        Prefetch(*list, i);
        Renderer* r = (*list)[i++];
        if (!r->IsActiveAndEnabled()) continue;
        bool seen;
        if (r->visibilityOverride >= 0) {
            seen = r->visibilityOverride == 1;
        } else if (eyes.empty()) {
            seen = true;
        } else {
            seen = false;
            Vec3 p = placer.PositionOf(r->gameObject());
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
        placer.Forget();
        r->visible_ = seen;
        SceneObject& o = r->gameObject();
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
}

}  // namespace kerb
