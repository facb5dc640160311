/*
 * Restores the saved control type on creation, follows the player's choice and passes it on when
 * OK is pressed. OnCreate selects the matching toggle first and sets isInit last, so
 * OnSelectControls stores only the choices made afterwards. A choice is stored as soon as it is
 * selected; the OK handler just sends the current value.
 */
#include "car/toggle_controls.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "engine/ui/widgets.h"

namespace kerb {

namespace {
constexpr const char* kControlTypeKey = "ControlType";
}

void ToggleControls::OnCreate() {
    SettingsStore& store = world().store();
    if (store.HasKey(kControlTypeKey)) controlType = store.GetInt(kControlTypeKey, 0);
    // A bad saved value is read as tilt; the store keeps it until the player chooses.
    if (controlType < 0 || controlType > 2) controlType = 0;

    const ObjectRef& shown = controlType == 2   ? toggleWheel
                             : controlType == 1 ? toggleArrows
                                                : toggleGSensor;
    SceneObject* o = shown.get();
    if (Toggle* t = o ? o->GetComponent<Toggle>() : nullptr) {
        // Its bindings reach OnSelectControls, which ignores them until isInit.
        t->SetIsOn(true);
    } else {
        Log::Warning(fmt::format("ToggleControls on \"{}\": no toggle for control type {}",
                                 gameObject().Path(), controlType));
    }
    // Set even when no toggle was found, so later selections are still accepted.
    isInit = true;
}

void ToggleControls::OnSelectControls(int type) {
    if (!isInit) return;
    // An unknown type becomes 0 before it is stored: a call with 3 saves 0.
    if (type < 0 || type > 2) type = 0;
    world().store().SetInt(kControlTypeKey, type);
    controlType = type;
}

void ToggleControls::OnBtnOkSelectedControls() {
    SceneObject* hub = world().FindWithTag("MAIN");
    if (!hub) {
        Log::Warning("ToggleControls: no object tagged MAIN to take SetControlType");
        return;
    }
    hub->SendMessage("SetControlType", Value(controlType), Receiver::Optional);
}

}  // namespace kerb
