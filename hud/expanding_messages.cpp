/*
 * A routine started once waits out lifeTime and then destroys the object, while each frame adds to
 * the scale and lowers alpha.
 */
#include "hud/expanding_messages.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace kerb {

void ExpandingMessages::OnStart() {
    StartRoutine(Live());
}

Routine ExpandingMessages::Live() {
    myRectTransform = gameObject().ref();
    gameObject().SetLocalPosition(Vec3(0));
    myText = gameObject().GetComponent<Text>();
    myColor = color;
    co_await Wait{lifeTime};
    world().Destroy(&gameObject());
}

void ExpandingMessages::OnUpdate() {
    float dt = world().deltaTime();
    gameObject().SetLocalScale(gameObject().localScale() + Vec3(speed * dt));
    // Falling from 1 by 0.5 a second, alpha reaches 0 after 2 s, the default lifeTime.
    alpha -= 0.5f * dt;
    myColor.a = alpha;
    if (Text* t = myText.get()) t->color = myColor;
}

}  // namespace kerb
