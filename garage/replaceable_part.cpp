/*
 * Fits a copy of a model to the car when the part is chosen and destroys it when it no longer is.
 * OnEnable finds the car, ShowTuningPart builds the copy and offers its meshes for deformation,
 * and installedPart links the two halves: it tells HideTuningPart what to destroy.
 */
#include "garage/replaceable_part.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "garage/color_setting.h"

namespace kerb {

namespace {
constexpr float kInstalledScale = 0.625f;
constexpr int kInstalledLayer = 9;

// part -> category -> "Tuning" child -> car
SceneObject* ThirdAncestor(const SceneObject& o) {
    // Null when the part has fewer than three ancestors.
    SceneObject* p = o.parent();
    for (int i = 0; i < 2 && p; ++i)
        p = p->parent();
    return p;
}
}  // namespace

void ReplaceablePart::OnEnable() {
    car = ThirdAncestor(gameObject());
}

void ReplaceablePart::OnBtnPart(bool selected) {
    if (selected)
        ShowTuningPart();
    else
        HideTuningPart();
}

void ReplaceablePart::ShowTuningPart() {
    SceneObject* model = tuningPart.get();
    // Choosing an installed part again must not stack a second copy on the car.
    if (!model || installedPart) return;
    SceneObject* mount = chassis.get();
    if (!mount) {
        Log::Warning(fmt::format("ReplaceablePart on \"{}\" has no chassis: part not installed",
                                 gameObject().Path()));
        return;
    }
    SceneObject* copy = world().Instantiate(*model, mount->position(), mount->rotation());
    installedPart = copy;
    copy->Rotate(correctionAngle);
    copy->Translate(correctionPos);
    copy->SetParent(mount, true);
    // Set after parenting, so that the scale counts relative to the mount.
    copy->SetLocalScale(Vec3(kInstalledScale));
    copy->SetLayer(kInstalledLayer);
    SetDeformation(copy);
}

void ReplaceablePart::HideTuningPart() {
    if (SceneObject* copy = installedPart.get()) world().Destroy(copy);
    installedPart = nullptr;
}

void ReplaceablePart::SetDeformation(SceneObject* part) {
    SceneObject* target = car.get();
    // Without a car the copy still stays installed; only the offer of its meshes is dropped.
    if (!part || !target) return;
    auto offer = [target](SceneObject* o) {
        if (auto* mesh = o->GetComponent<MeshFilter>())
            target->SendMessage("SetDeformMeshes", Value(ComponentRef(mesh)), Receiver::Optional);
    };
    offer(part);
    for (SceneObject* child : part->children())
        offer(child);
}

}  // namespace kerb
