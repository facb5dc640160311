#include "engine/render/render_system.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace kerb {

namespace {
// An override as the pass reads it, in a byte: -1 none, 1 seen, 0 any other forced value.
int8_t Forced(int v) {
    return v < 0 ? -1 : v == 1 ? 1 : 0;
}

// Wide enough that a camera's reach crosses a few dozen cells, not hundreds.
constexpr float kCellSize = 256.0f;
// Positions beyond this (or not numbers) go to the loose cell, so cell coordinates stay
// within 16 bits.
constexpr float kGridReach = 8.0e6f;

float Sq(float v) {
    return v * v;
}

constexpr int16_t kLoose = INT16_MIN;  // no cell of space has it

// How far below its anchor a renderer may stand: a car's wheels, not a street of objects.
constexpr float kAnchorReach = 8.0f;

// Endless for a scale that is not a number, which std::max would pass over.
float MaxAbs(Vec3 v) {
    if (!std::isfinite(v.x + v.y + v.z)) return INFINITY;
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}
float Sum(Vec3 v) {
    return std::abs(v.x) + std::abs(v.y) + std::abs(v.z);
}
bool Finite(Quat q) {
    return std::isfinite(q.x + q.y + q.z + q.w);
}
// A bound in the anchor's scale as a distance in the world; a turn that is not a number
// puts the renderers below at no number, which only their own places tell.
float WorldReach(float localReach, const SceneObject& anchor) {
    if (localReach == 0) return 0;
    if (!Finite(anchor.rotation())) return INFINITY;
    return localReach * MaxAbs(anchor.lossyScale());
}

// floor(v / kCellSize) without a call to floor: v is within the grid's reach.
int16_t CellCoord(float v) {
    float q = v * (1.0f / kCellSize);
    int32_t t = int32_t(q);
    return int16_t(t - (float(t) > q));
}
}  // namespace

void NotifyVisibility(SceneObject& o, bool seen) {
    // Copied: a hook may add or remove components. On the stack when they are few, as
    // they nearly always are: a heap copy for each change cost more than the hooks.
    const auto& list = o.components();
    constexpr size_t kFew = 8;
    Component* few[kFew];
    std::vector<Component*> many;
    Component** comps = few;
    if (list.size() > kFew) {
        many.resize(list.size());
        comps = many.data();
    }
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i)
        comps[i] = list[i].get();
    uint32_t hook = seen ? kHookBecameVisible : kHookBecameInvisible;
    for (size_t i = 0; i < n; ++i) {
        Component* c = comps[i];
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

RenderSystem::Coords RenderSystem::CoordsOf(Vec3 p) {
    if (!(std::abs(p.x) < kGridReach && std::abs(p.y) < kGridReach &&
          std::abs(p.z) < kGridReach))
        return {kLoose, kLoose, kLoose};
    return {CellCoord(p.x), CellCoord(p.y), CellCoord(p.z)};
}

void RenderSystem::Add(Renderer* r) {
    if (r->index_ >= 0 && size_t(r->index_) < renderers_.size() && renderers_[r->index_] == r)
        return;
    size_t i = renderers_.size();
    r->index_ = int(i);
    renderers_.push_back(r);
    // Filed at the next pass: a scene's renderers are filed together once it is built, not
    // each as it comes, between the allocations of the objects.
    kept_.push_back({Vec3(0), {}, Forced(r->visibilityOverride), r->visible_, -1, kNowhere, 0});
    bounds_.push_back({});
    Anchor(i);
    ++changes_;
}

RenderSystem::Reach RenderSystem::ReachOf(size_t i) const {
    // |world offset| <= sum of each local position scaled by the scales above it, whatever
    // the rotations: going up one object, reach = |its local position| + its scale * reach.
    SceneObject* at = &renderers_[i]->gameObject();
    float reach = 0;
    while (SceneObject* up = at->parent()) {
        float wider = Sum(at->localPosition()) + MaxAbs(at->localScale()) * reach;
        if (!(wider * MaxAbs(up->lossyScale()) <= kAnchorReach) || !Finite(at->localRotation()))
            break;
        at = up;
        reach = std::max(wider, FLT_MIN);  // above its own object, never settled as exact
    }
    return {at, reach};
}

void RenderSystem::Anchor(size_t i) {
    SceneObject* const own = &renderers_[i]->gameObject();
    const auto [at, reach] = ReachOf(i);
    // Reshaping what lies between changes the bound; turning it does not.
    for (SceneObject* o = own; o != at; o = o->parent())
        o->WatchReshape();
    at->WatchPlacement(kMovedForRender);
    const uint32_t slot = detail::IdOf(at).index;
    Kept& k = kept_[i];
    k.at = at->position();
    k.coords = CoordsOf(k.at);
    bounds_[i] = {slot, reach, WorldReach(reach, *at)};
    Link(i, slot);
}

void RenderSystem::Reanchor(size_t i) {
    // Mostly a wheel's suspension: the anchor stays and only the reach is new. The cell's
    // reach only ever grows, as File would grow it.
    const uint32_t slot = bounds_[i].anchor;
    const Reach now = ReachOf(i);
    if (detail::IdOf(now.anchor).index == slot) {
        // A re-parenting below the anchor may have put new objects between.
        for (SceneObject* o = &renderers_[i]->gameObject(); o != now.anchor; o = o->parent())
            o->WatchReshape();
        Bound& b = bounds_[i];
        b.localReach = now.local;
        b.reach = WorldReach(now.local, *now.anchor);
        if (kept_[i].cell != kNowhere) {
            float& most = cells_[size_t(kept_[i].cell)].reach;
            most = std::max(most, b.reach);
        }
        return;
    }
    const bool filed = kept_[i].cell != kNowhere;
    if (filed) Unfile(i);
    Unlink(i, bounds_[i].anchor);
    Anchor(i);
    if (filed) File(i);
}

void RenderSystem::TakeReshaped() {
    const ComponentTest<Renderer> isRenderer;
    world_.TakeReshaped([this, &isRenderer](SceneObject& o) {
        // The renderers at or below it whose anchor may lie above it.
        std::vector<SceneObject*>& todo = reshapedTodo_;
        todo.assign(1, &o);
        while (!todo.empty()) {
            SceneObject* x = todo.back();
            todo.pop_back();
            for (const auto& c : x->components())
                if (auto* r = isRenderer(c.get()))
                    if (r->index_ >= 0 && size_t(r->index_) < renderers_.size() &&
                        renderers_[size_t(r->index_)] == r)
                        Reanchor(size_t(r->index_));
            todo.insert(todo.end(), x->children().begin(), x->children().end());
        }
    });
}

void RenderSystem::Remove(Renderer* r) {
    size_t i = size_t(r->index_);
    if (r->index_ < 0 || i >= renderers_.size() || renderers_[i] != r) return;
    // A hole keeps the others where they are (and in order: hooks follow the order
    // renderers were switched on); the list closes up when holes are many.
    if (passing_) removedInPass_.emplace_back(i, r);
    if (kept_[i].cell != kNowhere) Unfile(i);
    renderers_[i] = nullptr;
    ++holes_;
    Unlink(i, bounds_[i].anchor);
    r->index_ = -1;
    ++changes_;
}

void RenderSystem::Compact() {
    size_t n = 0;
    for (size_t i = 0; i < renderers_.size(); ++i) {
        if (!renderers_[i]) continue;
        firstBySlot_[bounds_[i].anchor] = -1;
        renderers_[n] = renderers_[i];
        kept_[n] = kept_[i];
        bounds_[n] = bounds_[i];
        renderers_[n]->index_ = int(n);
        ++n;
    }
    renderers_.resize(n);
    kept_.resize(n);
    bounds_.resize(n);
    holes_ = 0;
    for (size_t i = n; i-- > 0;)  // from the back, so that each anchor's list is in order
        Link(i, bounds_[i].anchor);
    for (Cell& c : cells_) {
        c.members.clear();
        c.visible = 0;
        c.reach = 0;
    }
    for (size_t i = 0; i < n; ++i)
        kept_[i].cell = kNowhere;
    filed_ = 0;
}

void RenderSystem::FileNew() {
    for (size_t i = filed_; i < renderers_.size(); ++i)
        if (renderers_[i]) File(i);
    filed_ = renderers_.size();
}

int32_t RenderSystem::CellAt(Coords at) {
    auto make = [this](Kind kind, Coords coords) {
        Cell& c = cells_.emplace_back();
        c.kind = kind;
        c.coords = coords;
        return int32_t(cells_.size() - 1);
    };
    if (at.x == kLoose) {
        if (looseCell_ < 0) looseCell_ = make(Kind::Loose, at);
        return looseCell_;
    }
    uint64_t key = uint64_t(uint16_t(at.x)) << 32 | uint64_t(uint16_t(at.y)) << 16 | uint16_t(at.z);
    auto [it, fresh] = cellAt_.try_emplace(key, 0);
    if (fresh) it->second = make(Kind::Space, at);
    return it->second;
}

void RenderSystem::File(size_t i) {
    Kept& k = kept_[i];
    if (k.forced >= 0) {
        if (forcedCell_ < 0) {
            cells_.emplace_back().kind = Kind::Forced;
            forcedCell_ = int32_t(cells_.size() - 1);
        }
        k.cell = forcedCell_;
    } else {
        k.cell = CellAt(k.coords);
    }
    Cell& c = cells_[size_t(k.cell)];
    k.inCell = int32_t(c.members.size());
    c.members.push_back(int32_t(i));
    c.visible += k.visible;
    c.reach = std::max(c.reach, bounds_[i].reach);
}

void RenderSystem::Unfile(size_t i) {
    Kept& k = kept_[i];
    Cell& c = cells_[size_t(k.cell)];
    int32_t last = c.members.back();
    c.members[size_t(k.inCell)] = last;
    kept_[size_t(last)].inCell = k.inCell;
    c.members.pop_back();
    c.visible -= k.visible;
    k.cell = kNowhere;
}

void RenderSystem::SetVisible(size_t i, bool seen) {
    Kept& k = kept_[i];
    if (k.visible == seen) return;
    k.visible = seen;
    if (k.cell == kNowhere) return;  // not filed yet
    Cell& c = cells_[size_t(k.cell)];
    c.visible = seen ? c.visible + 1 : c.visible - 1;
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
    crossed_.clear();
    world_.TakeMoved(kMovedForRender, [this](SceneObject& o, uint32_t slot) {
        if (slot >= firstBySlot_.size() || firstBySlot_[slot] < 0) return;
        // Once for all of the anchor's renderers.
        const Vec3 at = o.position();
        const Coords now = CoordsOf(at);
        float unit = -1;
        for (int32_t i = firstBySlot_[slot]; i >= 0; i = kept_[size_t(i)].nextOnObject) {
            Kept& k = kept_[size_t(i)];
            k.at = at;
            ++refreshed_;
            Bound& b = bounds_[size_t(i)];
            if (b.localReach > 0) {
                if (unit < 0) unit = WorldReach(1, o);
                b.reach = b.localReach * unit;
                if (k.cell != kNowhere) {
                    float& most = cells_[size_t(k.cell)].reach;
                    most = std::max(most, b.reach);
                }
            }
            if (now == k.coords) continue;
            k.coords = now;
            if (k.cell != kNowhere) crossed_.push_back(i);
        }
    });
    for (int32_t i : crossed_) {
        Unfile(size_t(i));
        File(size_t(i));
    }
}

void RenderSystem::RefreshOverrides() {
    if (overrideWrites_ == VisibilityOverride::writes()) return;
    overrideWrites_ = VisibilityOverride::writes();
    for (size_t i = 0; i < renderers_.size(); ++i) {
        if (!renderers_[i]) continue;
        int8_t forced = Forced(renderers_[i]->visibilityOverride);
        Kept& k = kept_[i];
        if (forced == k.forced) continue;
        bool moves = k.cell != kNowhere && (forced >= 0) != (k.forced >= 0);
        if (moves) Unfile(i);
        k.forced = forced;
        if (moves) File(i);
    }
}

bool RenderSystem::Seen(Vec3 at) const {
    if (eyes_.empty()) return true;
    for (const Eye& e : eyes_)
        if (glm::distance(at, e.at) <= e.far) return true;
    return false;
}

bool RenderSystem::SeenNow(size_t i) const {
    const Kept& k = kept_[i];
    const float reach = bounds_[i].reach;
    if (reach == 0 || eyes_.empty()) return Seen(k.at);
    bool near = false;
    for (const Eye& e : eyes_) {
        // Clear of the reach by a margin for the rounding of the object's own place.
        float margin = 1e-4f * (1 + std::abs(e.far) + Sum(e.at) + Sum(k.at) + reach);
        float d = glm::distance(k.at, e.at);
        if (!(margin < INFINITY) || !(d < INFINITY)) {
            near = true;
            continue;
        }
        if (d + reach + margin <= e.far) return true;
        if (d - reach - margin <= e.far) near = true;
    }
    return near && Seen(renderers_[i]->gameObject().position());
}

RenderSystem::Sight RenderSystem::SightOf(const Cell& c) const {
    if (c.kind != Kind::Space) return Sight::Partly;
    if (eyes_.empty()) return Sight::In;
    // Members stand within their reach of the cell.
    const Vec3 lo = Vec3(c.coords.x, c.coords.y, c.coords.z) * kCellSize - c.reach;
    const Vec3 hi = lo + (kCellSize + 2 * c.reach);
    bool out = true;
    for (const Eye& e : eyes_) {
        // A renderer's own distance is rounded: only a box clear of the reach by a margin
        // settles its renderers without testing them.
        float margin = 1e-4f * (1 + std::abs(e.far) + std::abs(e.at.x) + std::abs(e.at.y) +
                                std::abs(e.at.z) + std::abs(lo.x) + std::abs(lo.y) +
                                std::abs(lo.z) + kCellSize + 2 * c.reach);
        if (!(margin < INFINITY)) return Sight::Partly;  // something not a number
        const Vec3 nearest = glm::max(glm::max(lo - e.at, e.at - hi), Vec3(0));
        const Vec3 farthest = glm::max(glm::abs(e.at - lo), glm::abs(e.at - hi));
        float inner = e.far - margin, outer = e.far + margin;
        if (inner >= 0 && glm::dot(farthest, farthest) <= Sq(inner)) return Sight::In;
        if (outer >= 0 && glm::dot(nearest, nearest) <= Sq(outer)) out = false;
    }
    return out ? Sight::Out : Sight::Partly;
}

void RenderSystem::CollectChanges() {
    changed_.clear();
    for (const Cell& c : cells_) {
        if (c.members.empty()) continue;
        if (c.kind == Kind::Forced) {
            for (int32_t i : c.members) {
                const Kept& k = kept_[size_t(i)];
                if ((k.forced == 1) != k.visible) changed_.push_back(i);
            }
            continue;
        }
        switch (SightOf(c)) {
            case Sight::In:
                if (c.visible == c.members.size()) break;
                for (int32_t i : c.members)
                    if (!kept_[size_t(i)].visible) changed_.push_back(i);
                break;
            case Sight::Out:
                if (c.visible == 0) break;
                for (int32_t i : c.members)
                    if (kept_[size_t(i)].visible) changed_.push_back(i);
                break;
            case Sight::Partly:
                for (int32_t i : c.members)
                    if (SeenNow(size_t(i)) != kept_[size_t(i)].visible) changed_.push_back(i);
                break;
        }
    }
    std::sort(changed_.begin(), changed_.end());
}

void RenderSystem::UpdateVisibility() {
    if (holes_ > 64 && holes_ > renderers_.size() / 2) Compact();
    // Positions of what moved since the last pass; the rest are as they were.
    TakeMoved();
    TakeReshaped();
    RefreshOverrides();
    FileNew();
    eyes_.clear();
    for (auto* c : cameras_)
        eyes_.push_back({c->gameObject().position(), c->farClipPlane});
    CollectChanges();
    // Hooks may move objects, write overrides and switch renderers on or off. What is kept
    // holds until one does; from there on the rest of the list as the pass began is read
    // renderer by renderer, as it is.
    const uint64_t changes = changes_;
    const size_t end = renderers_.size();
    passing_ = true;
    removedInPass_.clear();
    for (int32_t i : changed_) {
        size_t k = size_t(i);
        Renderer* r = renderers_[k];
        bool seen = !kept_[k].visible;
        r->visible_ = seen;
        SetVisible(k, seen);
        NotifyVisibility(r->gameObject(), seen);
        if (changes_ != changes || overrideWrites_ != VisibilityOverride::writes() ||
            world_.movedWaiting(kMovedForRender) != 0 || world_.reshapedWaiting() != 0) {
            PassAsTheyAre(k + 1, end);
            break;
        }
    }
    passing_ = false;
}

void RenderSystem::PassAsTheyAre(size_t from, size_t end) {
    std::vector<Renderer*> rest(renderers_.begin() + std::ptrdiff_t(from),
                                renderers_.begin() + std::ptrdiff_t(end));
    for (auto& [i, r] : removedInPass_)
        if (i >= from && i < end) rest[i - from] = r;
    passing_ = false;
    for (Renderer* r : rest) {
        if (!r || !r->IsActiveAndEnabled()) continue;
        int forced = r->visibilityOverride;
        bool seen;
        if (forced >= 0)
            seen = forced == 1;
        else
            seen = Seen(eyes_.empty() ? Vec3(0) : r->gameObject().position());
        if (seen == r->visible_) continue;
        r->visible_ = seen;
        size_t at = size_t(r->index_);
        if (r->index_ >= 0 && at < renderers_.size() && renderers_[at] == r)
            SetVisible(at, seen);
        NotifyVisibility(r->gameObject(), seen);
    }
}

}  // namespace kerb
