#include "race/button_hide.h"

#include "engine/core/type_registry.h"

namespace kerb {

void ButtonHide::OnStart() {
    Invoke("UnhideButton", hideTime);
}

void ButtonHide::UnhideButton() {}

}  // namespace kerb
