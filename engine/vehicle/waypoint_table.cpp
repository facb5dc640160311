/*
 * Shares waypoint positions between movers through reference-counted table entries. A mover calls
 * Update, which swaps its registrations when its list of ids differs and has the table read once
 * for the frame, then Resolve, which copies the live positions into the mover's own path. Entry
 * numbers are indices into entries_, reused through free_, so a number is valid only between its
 * Use and the matching Drop.
 */
#include "engine/vehicle/waypoint_table.h"

#include <cstring>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace kerb {

namespace {
uint64_t KeyOf(detail::SlotId id) { return uint64_t(id.index) << 32 | id.gen; }
// The world's table, as a service: held by pointer so that movers outliving the service
// while the world is torn down still drop their entries safely.
struct SharedWaypointTable {
    std::shared_ptr<WaypointTable> table = std::make_shared<WaypointTable>();
};
}  // namespace

uint32_t WaypointTable::Use(const ObjectRef& ref) {
    auto [it, added] = bySlot_.try_emplace(KeyOf(ref.id()), 0);
    if (added) {
        if (free_.empty()) {
            it->second = uint32_t(entries_.size());
            entries_.emplace_back();
        } else {
            it->second = free_.back();
            free_.pop_back();
        }
        Entry& e = entries_[it->second];
        e = Entry{ref};
        // Read at once, because the table may already have made this frame's pass, which does not
        // run again.
        ReadEntry(it->second);
    }
    ++entries_[it->second].users;
    return it->second;
}

void WaypointTable::Drop(uint32_t entry) {
    Entry& e = entries_[entry];
    if (--e.users > 0) return;
    // The key comes from the entry's ref, so the erase has to happen before the entry is reset.
    bySlot_.erase(KeyOf(e.ref.id()));
    e = Entry{};
    free_.push_back(entry);
}

bool WaypointTable::ReadEntry(uint32_t entry) {
    Entry& e = entries_[entry];
    const SceneObject* o = e.ref.get();
    if (!o) {
        // A loss is reported once, when it is first noticed; a waypoint already known to be gone
        // counts as no change.
        bool was = e.live;
        e.live = false;
        return was;
    }
    Vec3 p = o->position();
    // Bit for bit, so that an unchanged point keeps the movers' cached lap lengths.
    if (e.live && std::memcmp(&p, &e.position, sizeof p) == 0) return false;
    e.position = p;
    e.live = true;
    return true;
}

uint64_t WaypointTable::Read(uint64_t frame) {
    if (frame == readFrame_) return changes_;
    readFrame_ = frame;
    for (uint32_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].users > 0 && ReadEntry(i)) ++changes_;
    return changes_;
}

bool WaypointUse::Update(World& world, const std::vector<ObjectRef>& waypoints) {
    bool same = table_ && waypoints.size() == entries_.size();
    for (size_t i = 0; same && i < waypoints.size(); ++i)
        same = waypoints[i].id() == table_->id(entries_[i]);
    if (!same) {
        // A local keeps hold of the table, since Release resets table_ and this could be the last
        // mover using it.
        std::shared_ptr<WaypointTable> table =
            table_ ? table_ : world.Service<SharedWaypointTable>().table;
        Release();
        table_ = std::move(table);
        for (const ObjectRef& w : waypoints)
            entries_.push_back(table_->Use(w));
    }
    uint64_t changes = table_->Read(world.frame());
    bool changed = !same || changes != seen_;
    seen_ = changes;
    return changed;
}

bool WaypointUse::Resolve(std::vector<Vec3>& path) const {
    size_t k = 0;
    bool changed = false;
    for (uint32_t e : entries_) {
        if (!table_->live(e)) continue;  // a destroyed one drops out
        Vec3 p = table_->position(e);
        if (k < path.size()) {
            if (std::memcmp(&path[k], &p, sizeof p) != 0) {
                path[k] = p;
                changed = true;
            }
        } else {
            path.push_back(p);
            changed = true;
        }
        ++k;
    }
    // Fewer live points than last time: the stale tail is cut, so 4 held and 3 live leaves k = 3.
    if (k != path.size()) {
        path.resize(k);
        changed = true;
    }
    return changed;
}

void WaypointUse::Release() {
    if (table_)
        for (uint32_t e : entries_)
            table_->Drop(e);
    table_.reset();
    entries_.clear();
}

}  // namespace kerb
