#include "engine/vehicle/shared_path.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace kerb {

namespace {
uint64_t KeyOf(const ObjectRef& r) {
    detail::SlotId id = r.id();
    return uint64_t(id.index) << 32 | id.gen;
}
}  // namespace

// The world's lists by their first waypoint. Held by pointer from each list, so that movers
// torn down after the world's services still leave safely.
class SharedPathRegistry {
  public:
    std::unordered_multimap<uint64_t, SharedPath*> byFirst;
    // Grows with each move of a watched waypoint: a list whose points are all of this world
    // reads them again only after it grew, since waypoints hardly ever move.
    uint64_t moves = 0;

    void TakeMoves(World& world) {
        if (world.movedWaiting(kMovedForPaths) == 0) return;
        world.TakeMoved(kMovedForPaths, [this](SceneObject&, uint32_t) { ++moves; });
    }

    void Remove(SharedPath* p) {
        auto [from, to] = byFirst.equal_range(KeyOf(p->waypoints.front()));
        for (auto it = from; it != to; ++it)
            if (it->second == p) {
                byFirst.erase(it);
                return;
            }
    }
};

namespace {
struct SharedPaths {
    std::shared_ptr<SharedPathRegistry> registry = std::make_shared<SharedPathRegistry>();
};
}  // namespace

void SharedPath::Read(World& world) {
    if (world.frame() == readFrame) return;
    readFrame = world.frame();
    registry->TakeMoves(world);
    if (resolveEachRead || resolvedAt != world.objectsDestroyed()) {
        resolvedAt = world.objectsDestroyed();
        objects.resize(waypoints.size());
        for (size_t i = 0; i < waypoints.size(); ++i) {
            SceneObject* o = waypoints[i].get();
            objects[i] = o;
            if (!o) continue;
            if (&o->world() != &world)
                resolveEachRead = true;  // its moves are listed in its own world
            else
                o->WatchPlacement(kMovedForPaths);
        }
    } else if (movesAtRead == registry->moves) {
        return;  // no waypoint moved and none went
    }
    movesAtRead = registry->moves;
    size_t k = 0;
    bool changed = false;
    gone.clear();
    for (uint32_t i = 0; i < objects.size(); ++i) {
        const SceneObject* o = objects[i];
        if (!o) {  // a destroyed one drops out
            gone.push_back(i);
            continue;
        }
        Vec3 p = o->position();
        // Bit for bit, so that an unchanged point keeps the movers' lap lengths.
        if (k < live.size()) {
            if (std::memcmp(&live[k], &p, sizeof p) != 0) {
                live[k] = p;
                changed = true;
            }
        } else {
            live.push_back(p);
            changed = true;
        }
        ++k;
    }
    if (k != live.size()) {
        live.resize(k);
        changed = true;
    }
    if (changed) ++changes;
}

bool SharedPathHold::Follow(World& world, const std::vector<ObjectRef>& waypoints) {
    size_t n = waypoints.size();
    bool same = path_ && n == path_->waypoints.size();
    for (size_t i = 0; same && i < n; ++i) {
        size_t k = i + offset_;
        same = waypoints[i].id() == path_->waypoints[k < n ? k : k - n].id();
    }
    if (!same) Take(world, waypoints);
    path_->Read(world);
    bool changed = !same || path_->changes != seen_;
    seen_ = path_->changes;
    return changed;
}

void SharedPathHold::Take(World& world, const std::vector<ObjectRef>& waypoints) {
    std::shared_ptr<SharedPathRegistry> registry = world.Service<SharedPaths>().registry;
    Release();
    // The turn from the lowest id, so that every car of a loop finds the same list; a list
    // that visits that object twice is kept as it is.
    size_t n = waypoints.size(), low = 0;
    for (size_t i = 1; i < n; ++i)
        if (KeyOf(waypoints[i]) < KeyOf(waypoints[low])) low = i;
    for (size_t i = 0; i < n; ++i)
        if (i != low && KeyOf(waypoints[i]) == KeyOf(waypoints[low])) low = 0;
    auto turned = [&](size_t i) -> const ObjectRef& { return waypoints[(i + low) % n]; };
    offset_ = uint32_t((n - low) % n);

    auto [from, to] = registry->byFirst.equal_range(KeyOf(turned(0)));
    for (auto it = from; it != to && !path_; ++it) {
        const std::vector<ObjectRef>& have = it->second->waypoints;
        bool equal = have.size() == n;
        for (size_t i = 0; equal && i < n; ++i)
            equal = have[i].id() == turned(i).id();
        if (equal) path_ = it->second->shared_from_this();
    }
    if (!path_) {
        path_ = std::make_shared<SharedPath>();
        for (size_t i = 0; i < n; ++i)
            path_->waypoints.push_back(turned(i));
        path_->registry = registry;
        registry->byFirst.emplace(KeyOf(turned(0)), path_.get());
    }
    ++path_->users;
}

PathPoints SharedPathHold::points() const {
    const SharedPath& p = *path_;
    int count = int(p.live.size());
    // With some gone, the mover starts at the first of its own that is still there.
    int first = int(offset_);
    for (uint32_t g : p.gone)
        first -= g < offset_;
    return {p.live.data(), count, count > 0 ? first % count : 0};
}

void SharedPathHold::Release() {
    if (!path_) return;
    if (--path_->users == 0) path_->registry->Remove(path_.get());
    path_.reset();
}

}  // namespace kerb
