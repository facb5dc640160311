#pragma once
// Headless visibility: a renderer is seen when it is live and within the far distance of
// an enabled camera (any renderer counts as seen when the scene has no camera), unless a
// test forces it. Changes are reported as became-visible / became-invisible hooks.
#include <cstddef>
#include <cstdint>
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
    void TakeMoved();
    void Compact();
    void Link(size_t i, uint32_t slot);
    void Unlink(size_t i, uint32_t slot);

    World& world_;
    std::vector<Renderer*> renderers_;
    // By renderer, what the pass reads of it, kept beside the list so that the pass walks
    // one dense array: its object's world position (refreshed when the object moves), its
    // override (refreshed after any override was written) and whether it is seen.
    struct Kept {
        Vec3 at;
        int8_t forced;  // -1 none, 1 seen, 0 unseen
        bool visible;
        int32_t nextOnObject;  // the next renderer of the same object, or -1
    };
    std::vector<Kept> kept_;
    std::vector<int32_t> firstBySlot_;  // by object slot: its first renderer, or -1
    size_t holes_ = 0;                  // nullptr entries in renderers_
    size_t refreshed_ = 0;
    uint64_t overrideWrites_ = 0;  // VisibilityOverride::writes() when kept_ last read them
    uint64_t changes_ = 0;                         // counts renderers added and removed
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
};

}  // namespace kerb
