#include "world/moving_texture.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace kerb {

void MovingTexture::OnStart() {
    rend = gameObject().GetComponent<Renderer>();
}

void MovingTexture::OnUpdate() {
    Renderer* r = rend.get();
    if (!r || !r->enabled()) return;
    // From the total time, not accumulated: a paused game leaves the texture standing.
    tmpV2 = Vec2(0, -(scrollSpeed * float(world().time())));
    // The material may have been taken away while the object is off screen.
    if (Material* m = r->material()) m->SetTextureOffset(texName, tmpV2);
}

}  // namespace kerb
