#include "race/button1.h"

#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace kerb {

void Button1::OnStart() {
    auto* source = gameObject().AddComponent<AudioSource>();
    source->clip = world().audio().LoadClip(clickSound);  // stays empty when the sound is missing
}

void Button1::ButtonClick() {}

}  // namespace kerb
