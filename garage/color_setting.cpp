/*
 * Applies one colour from a palette to a car's pieces and shows the palette on a row of buttons.
 * On start both are done once; later SetColor changes carColor and repaints the car, leaving the
 * buttons alone.
 */
#include "garage/color_setting.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/render/renderer.h"
#include "engine/ui/widgets.h"

namespace kerb {

void ColorSetting::OnStart() {
    PaintCar();
    SetColorButtons();
}

void ColorSetting::SetColor(int num) {
    // With 4 colours, 0 to 3 are accepted; anything else keeps the current paint.
    if (num < 0 || num >= int(carColors.size())) {
        Log::Warning(fmt::format("ColorSetting on \"{}\": colour {} is outside the palette of {}",
                                 gameObject().Path(), num, carColors.size()));
        return;
    }
    carColor = carColors[size_t(num)];
    PaintCar();
}

void ColorSetting::PaintCar() {
    for (size_t i = 0; i < colorableParts.size(); ++i) {
        SceneObject* piece = colorableParts[i].get();
        Renderer* rend = piece ? piece->GetComponent<Renderer>() : nullptr;
        if (!rend) continue;
        // The material is assigned before its instance is fetched, so the tint lands on the new
        // one. Pieces without a matching entry are tinted on the material they have.
        if (i < carMaterial.size()) rend->SetMaterial(carMaterial[i]);
        if (Material* own = rend->GetMaterialInstance()) own->SetColor("_Color", carColor);
    }
}

void ColorSetting::SetColorButtons() {
    for (size_t i = 0; i < colorBtns.size(); ++i) {
        SceneObject* btn = colorBtns[i].get();
        if (!btn) continue;
        if (i >= carColors.size()) {
            btn->SetActive(false);
            continue;
        }
        btn->SetActive(true);
        if (auto* img = btn->GetComponent<Image>()) {
            Color c = carColors[i];
            // Only the copy's alpha changes; the palette keeps its own.
            c.a = btnOpacity;
            img->color = c;
        }
    }
}

}  // namespace kerb
