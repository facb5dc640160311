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
    size_t refreshedCount() const { return refreshed_; }
    // Enabled renderers, cameras and lights, in the order they were switched on. The
    // renderers' list holds nullptr where one was switched off since the last pass.
    const std::vector<Renderer*>& renderers() const { return renderers_; }
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Light*>& lights() const { return lights_; }
    // The camera the picture is taken from: the one switched on last; nullptr without one.
    Camera* activeCamera() const { return cameras_.empty() ? nullptr : cameras_.back(); }

  private:
    // Cell coordinates: whole cells from the origin along x, y and z.
    struct Coords {
        int16_t x, y, z;
        bool operator==(const Coords&) const = default;
    };
    // What the pass reads of a renderer, kept beside the list so that the pass walks dense
    // arrays: its anchor's world position (refreshed when the anchor moves) and the cell
    // it stands in, its override (refreshed after any override was written) and whether
    // it is seen. 32 bytes: one renderer never spans two cache lines.
    struct Kept {
        Vec3 at;
        Coords coords;
        int8_t forced;  // -1 none, 1 seen, 0 unseen
        bool visible;
        int32_t nextOnObject;  // the next renderer of the same anchor, or -1
        int32_t cell;          // kNowhere for a hole or one not filed yet
        int32_t inCell;        // its place among the cell's members
    };
    static constexpr int32_t kNowhere = -1;
    // A renderer is kept at the place of its anchor: the highest ancestor (or its own object)
    // it stays within `reach` of however the objects between turn. A moving car's renderers
    // are kept at its root, so its body and wheels are neither placed nor read while the
    // car is far from every camera. Beside kept_, read only where a camera's reach is near.
    struct Bound {
        uint32_t anchor;   // the anchor's object slot
        float localReach;  // reach in the anchor's own scale
        float reach;       // in the world, as the anchor was last placed
    };
    // Renderers are grouped by where they stand, in cubes of space: a pass tests each
    // cell's box against the cameras first, and only the renderers of cells that straddle
    // a camera's reach one by one. Renderers far off or at no number stand in the loose
    // cell, those with an override in the forced one.
    enum class Kind : uint8_t { Space, Loose, Forced };
    struct Cell {
        Kind kind = Kind::Space;
        Coords coords{0, 0, 0};
        std::vector<int32_t> members;  // renderers, by index
        size_t visible = 0;            // members seen
        float reach = 0;               // no member stands farther than this from its kept place
    };
    enum class Sight : uint8_t { Out, In, Partly };
    struct Eye {
        Vec3 at;
        float far;
    };

    void TakeMoved();
    struct Reach {
        SceneObject* anchor;
        float local;  // in the anchor's own scale
    };
    Reach ReachOf(size_t i) const;
    // Picks renderer i's anchor and keeps it there; Reanchor after the objects between moved.
    void Anchor(size_t i);
    void Reanchor(size_t i);
    void TakeReshaped();
    void RefreshOverrides();
    void Compact();
    void Link(size_t i, uint32_t slot);
    void Unlink(size_t i, uint32_t slot);
    // Files renderer i in the cell its override and position call for, and out again.
    void File(size_t i);
    void Unfile(size_t i);
    void FileNew();  // the renderers switched on since the last pass
    static Coords CoordsOf(Vec3 at);
    int32_t CellAt(Coords at);
    Sight SightOf(const Cell& c) const;
    bool Seen(Vec3 at) const;
    // Whether renderer i is seen where it stands now: its bound settles most, its object's
    // place the rest.
    bool SeenNow(size_t i) const;
    void SetVisible(size_t i, bool seen);
    // The renderers whose sight changes by what is kept of them, in list order.
    void CollectChanges();
    // The rest of a pass once a hook changed what is kept: the list as the pass began,
    // from `from` to `end`, each renderer read as it is.
    void PassAsTheyAre(size_t from, size_t end);

    World& world_;
    std::vector<Renderer*> renderers_;
    std::vector<Kept> kept_;
    std::vector<Bound> bounds_;
    std::vector<int32_t> firstBySlot_;  // by anchor slot: its first renderer, or -1
    std::vector<Cell> cells_;
    std::unordered_map<uint64_t, int32_t> cellAt_;  // cells of space by packed coordinates
    int32_t looseCell_ = -1, forcedCell_ = -1;
    std::vector<Eye> eyes_;  // the cameras, as the pass began
    std::vector<int32_t> changed_;
    std::vector<int32_t> crossed_;  // renderers that moved into another cell
    std::vector<SceneObject*> reshapedTodo_;
    size_t refreshed_ = 0;
    size_t filed_ = 0;  // renderers in the list the cells have taken
    // While a pass delivers hooks: renderers switched off since, by their places in the
    // list as the pass began.
    bool passing_ = false;
    std::vector<std::pair<size_t, Renderer*>> removedInPass_;
    size_t holes_ = 0;             // nullptr entries in renderers_
    uint64_t overrideWrites_ = 0;  // VisibilityOverride::writes() when kept_ last read them
    uint64_t changes_ = 0;         // counts renderers added and removed
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
};

}  // namespace kerb
