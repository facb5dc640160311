#pragma once
// The waypoint lists path movers follow, each read at most once a frame however many
// movers share it, and only after one of its waypoints moved or went: the cars of one
// traffic loop follow the same points from different starts, and each car reading its own
// points every frame went out to scattered objects thousands of times.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

class SceneObject;
class World;
class SharedPathRegistry;

// A path's points in the order one mover follows them: the shared ones from `first` on,
// round to the start.
struct PathPoints {
    const Vec3* at = nullptr;
    int count = 0;
    int first = 0;
    int size() const { return count; }
    const Vec3& operator[](int i) const {
        int k = i + first;
        return at[k < count ? k : k - count];
    }
    // Summed leg by leg from the mover's first point, so the figure is the same bits
    // whichever mover of a list asks.
    float LoopLength() const {
        float lap = 0;
        for (int i = 0, k = first; i < count; ++i) {
            int next = k + 1 < count ? k + 1 : 0;
            lap += glm::distance(at[k], at[next]);
            k = next;
        }
        return lap;
    }
};

// One waypoint list, in the turn that starts at its lowest object id.
struct SharedPath : std::enable_shared_from_this<SharedPath> {
    std::vector<ObjectRef> waypoints;
    // The waypoints' objects, resolved again only after some object of the world was
    // destroyed (or every read, when a waypoint lies in another world).
    std::vector<const SceneObject*> objects;
    uint64_t resolvedAt = ~uint64_t(0);
    bool resolveEachRead = false;
    std::vector<Vec3> live;       // the positions of those not destroyed, as last read
    std::vector<uint32_t> gone;   // the destroyed ones' places in `waypoints`, as last read
    uint64_t readFrame = ~uint64_t(0);
    uint64_t movesAtRead = 0;  // the registry's moves when the points were last read
    uint32_t changes = 0;  // grows with each read that found a point moved or gone
    uint32_t users = 0;
    std::shared_ptr<SharedPathRegistry> registry;  // kept for the last user's leaving

    void Read(World& world);
};

// A mover's hold on the shared list its waypoints are a turn of. A copied mover starts with
// no hold and takes its own on first use.
class SharedPathHold {
  public:
    SharedPathHold() = default;
    SharedPathHold(const SharedPathHold&) {}
    SharedPathHold& operator=(const SharedPathHold&) {
        Release();
        return *this;
    }
    ~SharedPathHold() { Release(); }

    // Follows `waypoints` (not empty), taking `world`'s list for them when they are not the
    // ones held, and has that list read if it has not been this frame. Returns whether the
    // points may differ from the last call's.
    bool Follow(World& world, const std::vector<ObjectRef>& waypoints);
    PathPoints points() const;

  private:
    void Take(World& world, const std::vector<ObjectRef>& waypoints);
    void Release();

    std::shared_ptr<SharedPath> path_;
    uint32_t offset_ = 0;  // the mover's first waypoint in the shared order
    uint32_t seen_ = 0;    // the list's changes at the last call
};

}  // namespace kerb
