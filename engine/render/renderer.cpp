/*
 * Registers renderers and cameras with their world's render system while they are enabled, and
 * keeps a renderer's own material copy in its first material slot.
 */
#include "engine/render/renderer.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace kerb {

// A city has thousands of renderers: keep them in the pool's 144-byte blocks.
static_assert(sizeof(Renderer) <= 144);

void Renderer::SetMaterial(Material* m) {
    if (materials.empty())
        materials.push_back(m);
    else
        materials[0] = m;
    // Forgets the copy made earlier, so the next GetMaterialInstance copies the new material.
    instance_ = nullptr;
}

Material* Renderer::GetMaterialInstance() {
    if (!instance_) {
        Material blank("Default-Material");
        instance_ = world().assets().CopyMaterial(material() ? *material() : blank);
        if (materials.empty())
            materials.push_back(instance_);
        else
            materials[0] = instance_;
    }
    return instance_;
}

void Renderer::OnEnable() {
    world().render().Add(this);
}
void Renderer::OnDisable() {
    world().render().Remove(this);
    if (!visible_) return;
    // Cleared before the notice, so a listener that asks isVisible() already reads false.
    visible_ = false;
    NotifyVisibility(gameObject(), false);
}

void Camera::OnEnable() {
    world().render().Add(this);
}
void Camera::OnDisable() {
    world().render().Remove(this);
}

}  // namespace kerb
