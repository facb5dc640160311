#include "garage/length_setting.h"

#include <cmath>

#include "engine/core/scene_object.h"

namespace kerb {

namespace {
SceneObject* ThirdAncestor(const SceneObject& o) {
    SceneObject* p = o.parent();
    for (int i = 0; i < 2 && p; ++i)
        p = p->parent();
    return p;
}

void SetLocalY(SceneObject& o, float y) {
    Vec3 p = o.localPosition();
    p.y = y;
    o.SetLocalPosition(p);
}
}  // namespace

void LengthSetting::OnCreate() {
    car = ThirdAncestor(gameObject());
    if (!wheels.empty())
        if (SceneObject* w = wheels[0].get()) wheelPosY = w->localPosition().y;
}

void LengthSetting::OnBtnPart(bool selected) {
    if (!isGarage) {
        if (!selected) return;
        for (const ObjectRef& piece : carParts)
            if (SceneObject* o = piece.get()) SetLocalY(*o, o->localPosition().y - wheelDeltaPosY);
        // The body sits lower on its springs too, not only in looks.
        if (SceneObject* c = car.get())
            c->SendMessage("SetRideHeight", Value(-wheelDeltaPosY), Receiver::Optional);
        return;
    }
    SceneObject* body = car.get();
    if (!body) return;
    if (carPosY == 0) carPosY = body->localPosition().y;
    if (!selected) return;
    for (const ObjectRef& wheel : wheels)
        if (SceneObject* w = wheel.get()) SetLocalY(*w, wheelPosY + wheelDeltaPosY);
    // Half the change is taken up by the suspension, whichever way it goes.
    SetLocalY(*body, carPosY - wheelDeltaPosY + std::fabs(wheelDeltaPosY * 0.5f));
}

}  // namespace kerb
