#pragma once
// Headless visibility: a renderer is seen when it is live and within the far distance of
// an enabled camera (any renderer counts as seen when the scene has no camera), unless a
// test forces it. Changes are reported as became-visible / became-invisible hooks.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace kerb {

class World;
class Renderer;
class Camera;
class Light;

class SceneObject;

// Calls the became-visible (or -invisible) hook of every component of the object that has one.
void NotifyVisibility(SceneObject& object, bool seen);

class RenderSystem {
  public:
    explicit RenderSystem(World& world) : world_(world) {}
    void Add(Renderer* r);
    void Remove(Renderer* r);
    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(Light* l);
    void Remove(Light* l);
    void UpdateVisibility();
    size_t rendererCount() const { return renderers_.size() - holes_; }
    // Renderers whose kept position the last pass refreshed (their objects had moved).
    size_t refreshedCount() const { return moved_.size(); }
    // Enabled renderers, cameras and lights, in the order they were switched on. The
    // renderers' list holds nullptr where one was switched off since the last pass.
    const std::vector<Renderer*>& renderers() const { return renderers_; }
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Light*>& lights() const { return lights_; }
    // The camera the picture is taken from: the one switched on last; nullptr without one.
    Camera* activeCamera() const { return cameras_.empty() ? nullptr : cameras_.back(); }

  private:
    // What the pass reads of a renderer, kept beside the list so that the pass walks dense
    // arrays: its object's world position (refreshed when the object moves), its override
    // (refreshed after any override was written) and whether it is seen. 16 bytes.
    struct Member {
        Vec3 at;
        uint32_t renderer : 29;  // its index in the list
        uint32_t visible : 1;
        int32_t forced : 2;  // -1 none, 1 seen, 0 unseen
    };
    // Renderers are grouped by where they stand, in square columns of the ground: a pass
    // tests each cell's box against the cameras first, and only the renderers of cells
    // that straddle a camera's reach one by one. Renderers far off or at no number stand
    // in the loose cell, those with an override in the forced one.
    enum class Kind : uint8_t { Ground, Loose, Forced };
    struct Cell {
        Kind kind = Kind::Ground;
        int32_t x = 0, z = 0;  // in cells from the origin
        // The heights its renderers have stood at since it was last empty.
        float yMin = INFINITY, yMax = -INFINITY;
        std::vector<Member> members;
        size_t visible = 0;  // members seen
    };
    enum class Sight : uint8_t { Out, In, Partly };
    struct Eye {
        Vec3 at;
        float far;
    };
    // By renderer: where its member is and the next renderer of its object.
    struct Place {
        int32_t cell;          // kNowhere for a hole
        int32_t inCell;        // its place among the cell's members
        int32_t nextOnObject;  // or -1
    };
    static constexpr int32_t kNowhere = -1;

    void TakeMoved();
    void RefreshOverrides();
    void Compact();
    void Link(size_t i, uint32_t slot);
    void Unlink(size_t i, uint32_t slot);
    // Files renderer i in the cell its override and position call for, and out again.
    void File(size_t i, Member m);
    Member Unfile(size_t i);
    Member& MemberOf(size_t i) {
        return cells_[size_t(places_[i].cell)].members[size_t(places_[i].inCell)];
    }
    int32_t CellFor(Vec3 at);
    bool InCell(const Cell& c, Vec3 at) const;
    Sight SightOf(const Cell& c) const;
    bool Seen(Vec3 at) const;
    void SetVisible(size_t i, bool seen);
    // The renderers whose sight changes by what the members hold, in list order.
    void CollectChanges();
    // The rest of a pass once a hook changed what is kept: the list as the pass began,
    // from `from` to `end`, each renderer read as it is.
    void PassAsTheyAre(size_t from, size_t end);

    World& world_;
    std::vector<Renderer*> renderers_;
    std::vector<Place> places_;
    std::vector<int32_t> firstBySlot_;  // by object slot: its first renderer, or -1
    std::vector<Cell> cells_;
    std::unordered_map<uint64_t, int32_t> cellAt_;  // ground cells by packed coordinates
    int32_t looseCell_ = -1, forcedCell_ = -1;
    std::vector<Eye> eyes_;  // the cameras, as the pass began
    std::vector<int32_t> changed_;
    std::vector<int32_t> moved_;  // renderers whose objects the pass found moved
    // While a pass delivers hooks: renderers switched off since, by their places in the
    // list as the pass began.
    bool passing_ = false;
    std::vector<std::pair<size_t, Renderer*>> removedInPass_;
    size_t holes_ = 0;             // nullptr entries in renderers_
    uint64_t overrideWrites_ = 0;  // VisibilityOverride::writes() when the members last read them
    uint64_t changes_ = 0;         // counts renderers added and removed
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
};

}  // namespace kerb
