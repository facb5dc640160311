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
    void UpdateVisibility();
    size_t rendererCount() const { return renderers_.size(); }

  private:
    World& world_;
    std::vector<Renderer*> renderers_;
    std::vector<Camera*> cameras_;
};

}  // namespace kerb
