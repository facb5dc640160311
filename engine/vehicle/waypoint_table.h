#pragma once
// The waypoint objects a world's path movers follow, each read once a frame however many
// movers share it: the cars of one traffic loop all follow the same points, and reading
// every car's points every frame went out to scattered objects thousands of times.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

class World;

class WaypointTable {
  public:
    // The entry of `ref`, read now when it is new to the table; each Use needs a Drop.
    uint32_t Use(const ObjectRef& ref);
    void Drop(uint32_t entry);
    // Reads every entry once per frame (later calls in the same frame return at once).
    // Returns a count that grows whenever an entry's position changed or it was destroyed.
    uint64_t Read(uint64_t frame);
    bool live(uint32_t entry) const { return entries_[entry].live; }
    detail::SlotId id(uint32_t entry) const { return entries_[entry].ref.id(); }
    Vec3 position(uint32_t entry) const { return entries_[entry].position; }
    size_t size() const { return entries_.size() - free_.size(); }

  private:
    bool ReadEntry(uint32_t entry);
    struct Entry {
        ObjectRef ref;
        Vec3 position{0};
        bool live = false;
        uint32_t users = 0;
    };
    std::vector<Entry> entries_;
    std::vector<uint32_t> free_;
    std::unordered_map<uint64_t, uint32_t> bySlot_;
    uint64_t readFrame_ = ~uint64_t(0);
    uint64_t changes_ = 0;
};

// A mover's hold on its world's table: the waypoints it registered and their entries.
// A copied mover starts with no hold and registers its own on first use.
class WaypointUse {
  public:
    WaypointUse() = default;
    WaypointUse(const WaypointUse&) {}
    WaypointUse& operator=(const WaypointUse&) {
        Release();
        return *this;
    }
    ~WaypointUse() { Release(); }

    // Registers `waypoints` in `world`'s table if they are not the ones held, and has the
    // table read for this frame. Returns whether any position may differ from the last
    // Resolve: the list changed or something in the table did.
    bool Update(World& world, const std::vector<ObjectRef>& waypoints);
    // Puts the live waypoints' positions in `path`, in order; returns whether it changed.
    bool Resolve(std::vector<Vec3>& path) const;

  private:
    void Release();
    std::shared_ptr<WaypointTable> table_;
    std::vector<uint32_t> entries_;
    uint64_t seen_ = 0;
};

}  // namespace kerb
