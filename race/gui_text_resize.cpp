#include "race/gui_text_resize.h"

#include "engine/core/type_registry.h"

namespace kerb {

KERB_REGISTER_TYPE(GUITextResize) {
    type.Field("basicHeight", &GUITextResize::basicHeight);
}

}  // namespace kerb
