#pragma once
// What a camera can see: a renderer with its materials, a mesh, and cameras.
#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/value_traits.h"
#include "engine/render/material_list.h"

namespace kerb {

// A renderer's forced visibility: -1 none, 0 / 1 forced. Writes are counted, so that the
// visibility pass reads the renderers' own values only after one was written.
class VisibilityOverride {
  public:
    VisibilityOverride() = default;
    VisibilityOverride(const VisibilityOverride& other) : value_(other.value_) {}
    VisibilityOverride& operator=(int v) {
        value_ = v;
        ++writes_;
        return *this;
    }
    VisibilityOverride& operator=(const VisibilityOverride& other) { return *this = other.value_; }
    operator int() const { return value_; }
    static uint64_t writes() { return writes_; }

  private:
    int value_ = -1;
    static inline uint64_t writes_ = 0;
};

template <>
struct ValueTraits<VisibilityOverride> {
    static constexpr ValueKind kind = ValueKind::Int;
    static Value To(const VisibilityOverride& v) { return Value(int(v)); }
    static bool From(const Value& v, VisibilityOverride& out) {
        int i;
        if (!v.ToInt(i)) return false;
        out = i;
        return true;
    }
};

class Renderer : public Component {
  public:
    MaterialList materials;  // shared materials, set in the scene
    // -1: visibility follows the cameras; 0 / 1: forced (tests, scripts).
    VisibilityOverride visibilityOverride;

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
    // Packed beside the override so that a renderer fits the component pool's 144 bytes.
    int32_t index_ : 31 = -1;  // in its render system's list
    bool visible_ : 1 = false;
    Material* instance_ = nullptr;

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
