#include "race/paused.h"

#include "frontend/ads_manager.h"
#include "race/gui_controller.h"

namespace kerb {

void Paused::OnStart() {
    if (GUIController* g = guiController.get()) g->Unpaused();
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
