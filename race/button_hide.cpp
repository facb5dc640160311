/*
 * Schedules UnhideButton by a name string that must match the method.
 */
#include "race/button_hide.h"

namespace kerb {

void ButtonHide::OnStart() {
    Invoke("UnhideButton", hideTime);
}

void ButtonHide::UnhideButton() {}

}  // namespace kerb
