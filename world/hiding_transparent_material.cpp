/*
 * Looks up the renderer, its material and the scroller once at start; the visibility hooks then
 * swap that same material in and out.
 */
#include "world/hiding_transparent_material.h"

#include "engine/core/scene_object.h"
#include "engine/render/renderer.h"
#include "world/moving_texture.h"

namespace kerb {

void HidingTransparentMaterial::OnStart() {
    myRenderer = gameObject().GetComponent<Renderer>();
    movingTex = gameObject().GetComponent<MovingTexture>();
    Renderer* r = myRenderer.get();
    if (!r) return;
    // Must be read before the next step clears it, as the hooks have no other copy to give back.
    myMaterial = r->material();
    if (!r->isVisible()) r->SetMaterial(nullptr);
}

void HidingTransparentMaterial::OnBecameVisible() {
    if (Renderer* r = myRenderer.get()) r->SetMaterial(myMaterial);
    if (MovingTexture* m = movingTex.get()) m->SetEnabled(true);
}

void HidingTransparentMaterial::OnBecameInvisible() {
    if (Renderer* r = myRenderer.get()) r->SetMaterial(nullptr);
    if (MovingTexture* m = movingTex.get()) m->SetEnabled(false);
}

}  // namespace kerb
