/*
 * Puts the part's two textures on the model's own material instance. Since only the selecting call
 * acts, the parts of a category can receive their messages in any order.
 */
#include "garage/textured_part.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/renderer.h"

namespace kerb {

void TexturedPart::OnBtnPart(bool selected) {
    if (!selected) return;  // the next chosen texture part overwrites both textures
    SceneObject* model = texturingModel.get();
    Renderer* rend = model ? model->GetComponent<Renderer>() : nullptr;
    Material* own = rend ? rend->GetMaterialInstance() : nullptr;
    // A missing model, renderer or material ends here, with neither texture changed.
    if (!own) {
        Log::Warning(
            fmt::format("TexturedPart on \"{}\": texturing model has no renderer with a material",
                        gameObject().Path()));
        return;
    }
    own->SetTexture("_MainTex", tuningTexture);
    own->SetTexture("_Illum", tuningIlluminTexture);
}

}  // namespace kerb
