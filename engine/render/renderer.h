#pragma once
// What a camera can see: a renderer with its materials, a mesh, and cameras.
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"

namespace kerb {

class Renderer : public Component {
  public:
    std::vector<Material*> materials;  // shared materials, set in the scene
    // -1: visibility follows the cameras; 0 / 1: forced (tests, scripts).
    int visibilityOverride = -1;

    Material* material() const { return materials.empty() ? nullptr : materials[0]; }
    // Replaces the first material; the renderer's own copy, if any, is dropped.
    void SetMaterial(Material* m);
    // The renderer's own copy of its first material, made on first use.
    Material* GetMaterialInstance();
    bool HasMaterialInstance() const { return instance_ != nullptr; }
    // Seen by a camera at the last visibility pass.
    bool isVisible() const { return visible_; }

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class RenderSystem;
    Material* instance_ = nullptr;
    bool visible_ = false;

    KERB_DECLARE(Renderer, KERB_FIELDS(materials, visibilityOverride))
};

class MeshFilter : public Component {
  public:
    Mesh* mesh = nullptr;

    KERB_DECLARE(MeshFilter, KERB_FIELDS(mesh))
};

class Camera : public Component {
  public:
    float farClipPlane = 1000.0f;
    float nearClipPlane = 0.3f;
    float fieldOfView = 60.0f;  // vertical, degrees
    void OnEnable() override;
    void OnDisable() override;

    KERB_DECLARE(Camera, KERB_FIELDS(farClipPlane, nearClipPlane, fieldOfView))
};

}  // namespace kerb
