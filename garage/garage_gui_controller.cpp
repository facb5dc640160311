/*
 * Turns the garage's state into active and inactive objects; SetPrice alone writes text. CarLocked
 * and CarSelected both set the select button and its label, so the later call wins: for an
 * unlocked car that is the selected one, CarSelected has to follow CarLocked, which clears the
 * label.
 */
#include "garage/garage_gui_controller.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/widgets.h"

namespace kerb {

namespace {
// An empty ref is skipped, so a panel may leave out any of these objects.
void Switch(const ObjectRef& o, bool on) {
    if (SceneObject* obj = o.get()) obj->SetActive(on);
}
}  // namespace

void GarageGUIController::CarLocked(bool locked) {
    Switch(selectBtn, !locked);
    Switch(selectLbl, false);
    Switch(priceLbl, locked);
    Switch(buyBtn, locked);
    Switch(lockIcon, locked);
}

void GarageGUIController::SetPrice(int price) {
    SceneObject* label = priceLbl.get();
    Text* text = label ? label->GetComponentInChildren<Text>(true) : nullptr;
    if (!text) {
        Log::Warning(fmt::format("GarageGUIController on \"{}\": price label has no text",
                                 gameObject().Path()));
        return;
    }
    // With the default preface, 500 reads "price : 500".
    text->SetText(prefacePrice + std::to_string(price));
}

void GarageGUIController::CarSelected(bool selected) {
    Switch(selectBtn, !selected);
    Switch(selectLbl, selected);
}

void GarageGUIController::ShowDialogBuying() {
    Switch(dialogBuying, true);
}
void GarageGUIController::ShowDialogNoMoney() {
    Switch(dialogNoMoney, true);
}
void GarageGUIController::ShowDialogNoVideo() {
    Switch(dialogNoVideo, true);
}
void GarageGUIController::ShowDialogFreeCoins() {
    Switch(dialogFreeCoins, true);
}

}  // namespace kerb
