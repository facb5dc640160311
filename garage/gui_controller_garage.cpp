/*
 * Switches the panel between two opposite states: a locked car shows the padlock, price and buy
 * objects, an unlocked one only the select object. Empty refs are skipped.
 */
#include "garage/gui_controller_garage.h"

#include "engine/core/scene_object.h"

namespace kerb {

namespace {
void Switch(const ObjectRef& o, bool on) {
    if (SceneObject* obj = o.get()) obj->SetActive(on);
}
}  // namespace

void GUIControllerGarage::CarLocked(int price) {
    (void)price;
    Switch(padlockIcon, true);
    Switch(priceLbl, true);
    Switch(buyBtn, true);
    Switch(selectBtn, false);
}

void GUIControllerGarage::CarUnlocked() {
    Switch(padlockIcon, false);
    Switch(priceLbl, false);
    Switch(buyBtn, false);
    Switch(selectBtn, true);
}

}  // namespace kerb
