#include "race/go_google_play.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"

namespace kerb {

void GoGooglePlay::ButtonClick() {
    if (googlePlayLink.empty()) {
        Log::Warning("Google Play Link is not define");
        return;
    }
    // The platform opens web links only; anything else is refused there with a warning.
    world().platform().OpenURL(googlePlayLink);
}

}  // namespace kerb
