/*
 * The per-frame update lifts the object and lowers alpha, while a routine started once counts down
 * lifeTime and ends both by destroying the object.
 */
#include "hud/floating_messages.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace kerb {

void FloatingMessages::OnStart() {
    StartRoutine(Live());
}

Routine FloatingMessages::Live() {
    myRectTransform = gameObject().ref();
    gameObject().SetLocalPosition(Vec3(0));
    myText = gameObject().GetComponent<Text>();
    // Keeps the text's own red, green and blue, since OnUpdate writes the whole colour back.
    if (Text* t = myText.get()) myColor = t->color;
    co_await Wait{lifeTime};
    world().Destroy(&gameObject());
}

void FloatingMessages::OnUpdate() {
    float dt = world().deltaTime();
    gameObject().SetLocalPosition(gameObject().localPosition() + Vec3(0, speed * dt, 0));
    alpha -= dt;
    myColor.a = alpha;
    if (Text* t = myText.get()) t->color = myColor;
}

}  // namespace kerb
