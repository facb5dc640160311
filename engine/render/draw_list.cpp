/*
 * Turns the world's active camera, renderers and lights into flat lists for one frame. Collect
 * empties the lists first, then sets up the view, because the depth of each item is measured from
 * the camera's eye along its forward axis. Items are split by alpha, and just the transparent ones
 * are sorted.
 */
#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/light.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

namespace kerb {

namespace {

glm::mat4 Placement(const SceneObject& o) {
    glm::mat4 m = glm::translate(glm::mat4(1), o.position()) * glm::mat4_cast(o.rotation());
    return glm::scale(m, o.lossyScale());
}

}  // namespace

void DrawList::Collect(World& world, float aspect) {
    opaque.clear();
    transparent.clear();
    lights.clear();
    view = DrawView{};

    RenderSystem& rs = world.render();
    Vec3 forward = kForward;
    if (Camera* cam = rs.activeCamera()) {
        const SceneObject& o = cam->gameObject();
        view.hasCamera = true;
        view.eye = o.position();
        forward = o.forward();
        // The camera's scale is left out, so a scaled object cannot stretch the view.
        glm::mat4 camWorld = glm::translate(glm::mat4(1), view.eye) * glm::mat4_cast(o.rotation());
        view.view = glm::inverse(camWorld);
        view.farClip = std::max(cam->farClipPlane, 1.0f);
        // The far clip is at least 1, so the upper bound here is at least 0.5 and never falls
        // below the lower one, as std::clamp requires.
        float nearClip = std::clamp(cam->nearClipPlane, 0.01f, view.farClip * 0.5f);
        float fov = glm::radians(std::clamp(cam->fieldOfView, 5.0f, 170.0f));
        aspect = std::max(aspect, 1e-3f);
        // A window narrower than 4:3 (a portrait one) keeps the 4:3 view's width and sees
        // more above and below, instead of closing in on the car.
        constexpr float kNarrowest = 4.0f / 3.0f;
        // At aspect 1 a 60 degree field becomes about 75; the cap keeps very thin windows short of
        // 180, where the tangent blows up.
        if (aspect < kNarrowest)
            fov = std::min(2 * std::atan(std::tan(fov / 2) * kNarrowest / aspect),
                           glm::radians(170.0f));
        // The game's axes are left-handed (+z forward), as the projection is.
        view.projection = glm::perspectiveLH_NO(fov, aspect, nearClip, view.farClip);
    }

    for (Renderer* r : rs.renderers()) {
        if (!r || !r->IsActiveAndEnabled() || !r->isVisible()) continue;
        const Material* mat = r->material();
        const SceneObject& o = r->gameObject();
        const Mesh* mesh = nullptr;
        if (auto* mf = o.GetComponent<MeshFilter>())
            mesh = mf->mesh;
        else if (mat && mat->mesh)
            mesh = mat->mesh;
        else
            continue;  // nothing to draw it with
        DrawItem item;
        item.mesh = mesh;
        item.color = mat ? mat->GetColor("_Color") : Color::White();
        item.texture = mat ? mat->GetTexture("_MainTex") : nullptr;
        item.textureOffset = mat ? mat->GetTextureOffset("_MainTex") : Vec2(0);
        item.model = Placement(o);
        item.viewDepth = glm::dot(o.position() - view.eye, forward);
        // Fully clear items are dropped; an alpha of 1 or more counts as opaque.
        if (item.color.a <= 0) continue;
        (item.color.a < 1 ? transparent : opaque).push_back(item);
    }
    // Farthest first, so nearer surfaces blend over those behind; equal depths keep the renderers'
    // order, which avoids flicker between frames.
    std::stable_sort(
        transparent.begin(), transparent.end(),
        [](const DrawItem& a, const DrawItem& b) { return a.viewDepth > b.viewDepth; });

    for (Light* l : rs.lights()) {
        if (!l->IsActiveAndEnabled()) continue;
        const SceneObject& o = l->gameObject();
        DrawLight d;
        d.position = o.position();
        d.direction = o.forward();
        d.color = l->color;
        d.intensity = std::max(l->intensity, 0.0f);
        d.range = std::max(l->range, 0.01f);
        // The spot angle is the full cone, so 60 gives cos 30, about 0.87. Other lights get -1,
        // the cosine of 180 degrees, a cone that takes in every direction.
        d.cosHalfAngle =
            l->spot ? std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) / 2)) : -1.0f;
        lights.push_back(d);
    }
}

}  // namespace kerb
