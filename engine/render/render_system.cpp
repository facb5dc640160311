#include "engine/render/render_system.h"

#include <algorithm>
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
// small whole numbers.
constexpr float kGridReach = 1.0e7f;

bool OnGrid(Vec3 p) {
    return std::abs(p.x) < kGridReach && std::abs(p.z) < kGridReach && std::isfinite(p.y);
}
int32_t CellCoord(float v) {
    return int32_t(std::floor(v / kCellSize));
}
float Sq(float v) {
    return v * v;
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
    places_[i].nextOnObject = firstBySlot_[slot];
    firstBySlot_[slot] = int32_t(i);
}

void RenderSystem::Unlink(size_t i, uint32_t slot) {
    for (int32_t* link = &firstBySlot_[slot]; *link >= 0; link = &places_[size_t(*link)].nextOnObject)
        if (size_t(*link) == i) {
            *link = places_[i].nextOnObject;
            return;
        }
}

void RenderSystem::Add(Renderer* r) {
    if (r->index_ >= 0 && size_t(r->index_) < renderers_.size() && renderers_[r->index_] == r)
        return;
    SceneObject& o = r->gameObject();
    o.WatchPlacement(kMovedForRender);
    size_t i = renderers_.size();
    r->index_ = int(i);
    renderers_.push_back(r);
    places_.push_back({kNowhere, 0, -1});
    Link(i, detail::IdOf(&o).index);
    File(i, {o.position(), uint32_t(i), r->visible_, Forced(r->visibilityOverride)});
    ++changes_;
}

void RenderSystem::Remove(Renderer* r) {
    size_t i = size_t(r->index_);
    if (r->index_ < 0 || i >= renderers_.size() || renderers_[i] != r) return;
    // A hole keeps the others where they are (and in order: hooks follow the order
    // renderers were switched on); the list closes up when holes are many.
    if (passing_) removedInPass_.emplace_back(i, r);
    Unfile(i);
    renderers_[i] = nullptr;
    ++holes_;
    Unlink(i, detail::IdOf(&r->gameObject()).index);
    r->index_ = -1;
    ++changes_;
}

void RenderSystem::Compact() {
    std::vector<Member> members;
    members.reserve(renderers_.size() - holes_);
    size_t n = 0;
    for (size_t i = 0; i < renderers_.size(); ++i) {
        if (!renderers_[i]) continue;
        firstBySlot_[detail::IdOf(&renderers_[i]->gameObject()).index] = -1;
        members.push_back(MemberOf(i));
        renderers_[n] = renderers_[i];
        places_[n] = places_[i];
        renderers_[n]->index_ = int(n);
        ++n;
    }
    renderers_.resize(n);
    places_.resize(n);
    holes_ = 0;
    for (size_t i = n; i-- > 0;)  // from the back, so that each object's list is in order
        Link(i, detail::IdOf(&renderers_[i]->gameObject()).index);
    for (Cell& c : cells_) {
        c.members.clear();
        c.visible = 0;
        c.yMin = INFINITY;
        c.yMax = -INFINITY;
    }
    for (size_t i = 0; i < n; ++i) {
        members[i].renderer = uint32_t(i);
        File(i, members[i]);
    }
}

int32_t RenderSystem::CellFor(Vec3 at) {
    auto make = [this](Kind kind, int32_t x, int32_t z) {
        Cell c;
        c.kind = kind;
        c.x = x;
        c.z = z;
        cells_.push_back(std::move(c));
        return int32_t(cells_.size() - 1);
    };
    if (!OnGrid(at)) {
        if (looseCell_ < 0) looseCell_ = make(Kind::Loose, 0, 0);
        return looseCell_;
    }
    int32_t x = CellCoord(at.x), z = CellCoord(at.z);
    auto [it, fresh] = cellAt_.try_emplace((uint64_t(uint32_t(x)) << 32) | uint32_t(z), 0);
    if (fresh) it->second = make(Kind::Ground, x, z);
    return it->second;
}

bool RenderSystem::InCell(const Cell& c, Vec3 at) const {
    if (!OnGrid(at)) return c.kind == Kind::Loose;
    return c.kind == Kind::Ground && CellCoord(at.x) == c.x && CellCoord(at.z) == c.z;
}

void RenderSystem::File(size_t i, Member m) {
    Place& k = places_[i];
    if (m.forced >= 0) {
        if (forcedCell_ < 0) {
            cells_.emplace_back().kind = Kind::Forced;
            forcedCell_ = int32_t(cells_.size() - 1);
        }
        k.cell = forcedCell_;
    } else {
        k.cell = CellFor(m.at);
    }
    Cell& c = cells_[size_t(k.cell)];
    k.inCell = int32_t(c.members.size());
    c.members.push_back(m);
    c.visible += m.visible;
    c.yMin = std::min(c.yMin, m.at.y);
    c.yMax = std::max(c.yMax, m.at.y);
}

RenderSystem::Member RenderSystem::Unfile(size_t i) {
    Place& k = places_[i];
    Cell& c = cells_[size_t(k.cell)];
    Member m = c.members[size_t(k.inCell)];
    c.members[size_t(k.inCell)] = c.members.back();
    places_[size_t(c.members.back().renderer)].inCell = k.inCell;
    c.members.pop_back();
    c.visible -= m.visible;
    if (c.members.empty()) {
        c.yMin = INFINITY;
        c.yMax = -INFINITY;
    }
    k.cell = kNowhere;
    return m;
}

void RenderSystem::SetVisible(size_t i, bool seen) {
    Member& m = MemberOf(i);
    if (m.visible == seen) return;
    m.visible = seen;
    Cell& c = cells_[size_t(places_[i].cell)];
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
    moved_.clear();
    world_.TakeMoved(kMovedForRender, [this](SceneObject& o, uint32_t slot) {
        if (slot >= firstBySlot_.size()) return;
        for (int32_t i = firstBySlot_[slot]; i >= 0; i = places_[size_t(i)].nextOnObject) {
            MemberOf(size_t(i)).at = o.position();
            moved_.push_back(i);
        }
    });
    // Filed again after the objects are read, in a loop of its own: its reads do not wait
    // on the objects'.
    for (int32_t i : moved_) {
        Cell& c = cells_[size_t(places_[size_t(i)].cell)];
        if (c.kind == Kind::Forced) continue;
        const Member& m = MemberOf(size_t(i));
        if (InCell(c, m.at)) {
            c.yMin = std::min(c.yMin, m.at.y);
            c.yMax = std::max(c.yMax, m.at.y);
        } else {
            File(size_t(i), Unfile(size_t(i)));
        }
    }
}

void RenderSystem::RefreshOverrides() {
    if (overrideWrites_ == VisibilityOverride::writes()) return;
    overrideWrites_ = VisibilityOverride::writes();
    for (size_t i = 0; i < renderers_.size(); ++i) {
        if (!renderers_[i]) continue;
        int8_t forced = Forced(renderers_[i]->visibilityOverride);
        Member& m = MemberOf(i);
        if (forced == m.forced) continue;
        bool moves = (forced >= 0) != (m.forced >= 0);
        m.forced = forced;
        if (moves) File(i, Unfile(i));
    }
}

bool RenderSystem::Seen(Vec3 at) const {
    if (eyes_.empty()) return true;
    for (const Eye& e : eyes_)
        if (glm::distance(at, e.at) <= e.far) return true;
    return false;
}

RenderSystem::Sight RenderSystem::SightOf(const Cell& c) const {
    if (c.kind != Kind::Ground) return Sight::Partly;
    if (eyes_.empty()) return Sight::In;
    const float x0 = float(c.x) * kCellSize, x1 = x0 + kCellSize;
    const float z0 = float(c.z) * kCellSize, z1 = z0 + kCellSize;
    bool out = true;
    for (const Eye& e : eyes_) {
        // A renderer's own distance is rounded: only a box clear of the reach by a margin
        // settles its renderers without testing them.
        float margin =
            1e-4f * (1 + std::abs(e.far) + std::abs(e.at.x) + std::abs(e.at.y) + std::abs(e.at.z) +
                     std::abs(x0) + std::abs(z0) + std::abs(c.yMin) + std::abs(c.yMax) + kCellSize);
        if (!(margin < INFINITY)) return Sight::Partly;  // something not a number
        float nx = std::max({x0 - e.at.x, 0.0f, e.at.x - x1});
        float ny = std::max({c.yMin - e.at.y, 0.0f, e.at.y - c.yMax});
        float nz = std::max({z0 - e.at.z, 0.0f, e.at.z - z1});
        float fx = std::max(std::abs(e.at.x - x0), std::abs(e.at.x - x1));
        float fy = std::max(std::abs(e.at.y - c.yMin), std::abs(e.at.y - c.yMax));
        float fz = std::max(std::abs(e.at.z - z0), std::abs(e.at.z - z1));
        float inner = e.far - margin, outer = e.far + margin;
        if (inner >= 0 && Sq(fx) + Sq(fy) + Sq(fz) <= Sq(inner)) return Sight::In;
        if (outer >= 0 && Sq(nx) + Sq(ny) + Sq(nz) <= Sq(outer)) out = false;
    }
    return out ? Sight::Out : Sight::Partly;
}

void RenderSystem::CollectChanges() {
    changed_.clear();
    for (const Cell& c : cells_) {
        if (c.members.empty()) continue;
        if (c.kind == Kind::Forced) {
            for (const Member& m : c.members)
                if ((m.forced == 1) != bool(m.visible)) changed_.push_back(int32_t(m.renderer));
            continue;
        }
        switch (SightOf(c)) {
            case Sight::In:
                if (c.visible == c.members.size()) break;
                for (const Member& m : c.members)
                    if (!m.visible) changed_.push_back(int32_t(m.renderer));
                break;
            case Sight::Out:
                if (c.visible == 0) break;
                for (const Member& m : c.members)
                    if (m.visible) changed_.push_back(int32_t(m.renderer));
                break;
            case Sight::Partly:
                for (const Member& m : c.members)
                    if (Seen(m.at) != bool(m.visible)) changed_.push_back(int32_t(m.renderer));
                break;
        }
    }
    std::sort(changed_.begin(), changed_.end());
}

void RenderSystem::UpdateVisibility() {
    if (holes_ > 64 && holes_ > renderers_.size() / 2) Compact();
    // Positions of what moved since the last pass; the rest are as they were.
    TakeMoved();
    RefreshOverrides();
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
        bool seen = !MemberOf(k).visible;
        r->visible_ = seen;
        SetVisible(k, seen);
        NotifyVisibility(r->gameObject(), seen);
        if (changes_ != changes || overrideWrites_ != VisibilityOverride::writes() ||
            world_.movedWaiting(kMovedForRender) != 0) {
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
