#include "hud/translating_panel.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace kerb {

namespace {
const Vec3 kShown{0, 0, 0};
const Vec3 kHidden{0, 60, 0};
}  // namespace

void TranslatingPanel::OnEnable() {
    myTrans = gameObject().ref();
    if (movingImmediatly) Show(true);
}

void TranslatingPanel::Show(bool show) {
    if (show)
        Begin(kHidden, kShown);
    else
        StartRoutine(HudRaceSetInactive());
}

Routine TranslatingPanel::HudRaceSetInactive() {
    co_await Wait{delayBeforeHide};
    Begin(kShown, kHidden);
}

void TranslatingPanel::Begin(Vec3 from, Vec3 to) {
    startTime = float(world().time());
    start = from;
    end = to;
    journeyLength = glm::distance(start, end);
    isMoving = true;
    // Placed at once, so that the panel never shows a frame at its old place.
    Move();
}

void TranslatingPanel::OnUpdate() {
    if (isMoving) Move();
}

void TranslatingPanel::Move() {
    SceneObject* t = myTrans.get();
    if (!t) t = &gameObject();
    // A zero speed (or a negative one) leaves the panel at the start of its slide.
    float fraction = 1;
    if (journeyLength > 0)
        fraction =
            std::clamp(float(world().time() - startTime) * speed / journeyLength, 0.0f, 1.0f);
    Vec3 p = start + (end - start) * fraction;
    t->SetLocalPosition(p);
    if (p == end) isMoving = false;
}

}  // namespace kerb
