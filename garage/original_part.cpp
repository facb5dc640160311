#include "garage/original_part.h"

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

namespace kerb {

void OriginalPart::OnBtnPart(bool selected) {
    for (const ObjectRef& piece : originalPart)
        if (SceneObject* o = piece.get()) o->SetActive(selected);
}

}  // namespace kerb
