#pragma once
// Headless visibility: a renderer is seen when it is live and within the far distance of
// an enabled camera (any renderer counts as seen when the scene has no camera), unless a
// test forces it. Changes are reported as became-visible / became-invisible hooks.
#include <cstddef>
#include <vector>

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
    size_t rendererCount() const { return renderers_.size(); }
    // Enabled renderers, cameras and lights, in the order they were switched on.
    const std::vector<Renderer*>& renderers() const { return renderers_; }
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Light*>& lights() const { return lights_; }
    // The camera the picture is taken from: the one switched on last; nullptr without one.
    Camera* activeCamera() const { return cameras_.empty() ? nullptr : cameras_.back(); }

  private:
    World& world_;
    std::vector<Renderer*> renderers_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
};

}  // namespace kerb
