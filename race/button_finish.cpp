#include "race/button_finish.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace kerb {

void ButtonFinish::OnCreate() {
    pausedT = world().Find("Paused");
    if (!pausedT) Log::Warning("GameObject Paused not found. This is NO GOOD !");
}

void ButtonFinish::ButtonClick() {
    world().LoadScene("preview");
}

// The finish button shows one look for every state.
void ButtonFinish::SetState(State) {}

}  // namespace kerb
