#include "race/paused.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "frontend/ads_manager.h"
#include "race/gui_controller.h"

namespace kerb {

void Paused::OnStart() {
    if (GUIController* g = guiController.get()) g->Unpaused();
}

// Escape (a pad's Start) opens and closes the pause menu, as it pauses the city. Play frozen
// by the brief or the time-out panel keeps it, and an opening on its way is not asked twice.
void Paused::OnUpdate() {
    // The time ran out before a pause asked came up: the opening would wait under the panel
    // and bring the menu up by itself once the race is restarted.
    GUIController* g = guiController.get();
    if (!paused && g && g->TimeIsOutShown() && world().HasInvoke(*this, "Pause"))
        CancelInvoke("Pause");
    if (!world().input().GetKeyUp("Escape")) return;
    if (paused || (world().timeScale() == 1.0f && !world().HasInvoke(*this, "Pause")))
        SetPause();
}

void Paused::SetPause() {
    if (!paused) {
        Invoke("Pause", 0.25f);
        return;
    }
    if (GUIController* g = guiController.get()) g->Unpaused();
    paused = false;
    // An opening still waiting (a second tap before the menu came up) would bring the menu
    // back by itself as soon as play runs again.
    CancelInvoke("Pause");
}

void Paused::Pause() {
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowAds();
    if (GUIController* g = guiController.get()) g->Paused();
    paused = true;
}

}  // namespace kerb
