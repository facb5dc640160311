#pragma once
// What a picture of the world holds, for a drawing backend: every active, visible renderer
// that has a mesh (its mesh filter's, or its material's for a renderer without one) at its
// object's world placement, the active camera's view and the lights. Collecting reads the
// world and never writes it, so drawing cannot change what the logic sees.
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/assets.h"
#include "engine/core/math.h"

namespace kerb {

class World;

struct DrawItem {
    const Mesh* mesh = nullptr;        // nullptr: a unit box
    const Texture* texture = nullptr;  // "_MainTex", drawn as a procedural pattern
    Vec2 textureOffset{0};
    Color color;  // "_Color"
    glm::mat4 model{1};
    float viewDepth = 0;  // along the view direction, for sorting transparent items
};

struct DrawLight {
    Vec3 position{0};
    Vec3 direction{0, 0, 1};
    Color color;
    float intensity = 1;
    float range = 10;
    float cosHalfAngle = -1;  // -1: a point light
};

struct DrawView {
    bool hasCamera = false;  // false: a scene of widgets only (logo, menu)
    Vec3 eye{0};
    glm::mat4 view{1};
    glm::mat4 projection{1};
    float farClip = 1000;
};

struct DrawList {
    DrawView view;
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> transparent;  // alpha below 1, sorted back to front
    std::vector<DrawLight> lights;

    // Fills the list from the world's last visibility pass, for a picture of that aspect.
    void Collect(World& world, float aspect);
};

// A drawing backend (the desktop's OpenGL one); the headless game has none.
class RenderBackend {
  public:
    virtual ~RenderBackend() = default;
    virtual void Draw(const DrawList& list, int width, int height) = 0;
};

}  // namespace kerb
