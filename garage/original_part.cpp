/*
 * Switches every listed piece on or off with the choice, skipping empty refs.
 */
#include "garage/original_part.h"

#include "engine/core/scene_object.h"

namespace kerb {

void OriginalPart::OnBtnPart(bool selected) {
    for (const ObjectRef& piece : originalPart)
        if (SceneObject* o = piece.get()) o->SetActive(selected);
}

}  // namespace kerb
