/*
 * Keeps one car's paint as an index into carColors. OnStart takes the index from the store, or a
 * random one when there is none or it does not fit, and SetColor replaces it; both write a changed
 * index to the store and finish with Paint.
 */
#include "garage/set_car_color.h"

#include <fmt/format.h>

#include <string>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/random.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"

namespace kerb {

namespace {
// Car 3 uses "ColorCar3"; the tuning paint is kept under "CarColor" instead, so the two do not
// overwrite each other.
std::string ColorKey(int car) {
    return "ColorCar" + std::to_string(car);
}
}  // namespace

void SetCarColor::OnStart() {
    SettingsStore& store = world().store();
    const std::string key = ColorKey(carId);
    const int palette = int(carColors.size());
    const int fresh = world().random().Range(0, palette);
    if (!store.HasKey(key)) {
        carColorNum = fresh;
        store.SetInt(key, carColorNum);
    } else {
        carColorNum = store.GetInt(key, fresh);
        // A stored 7 with 5 colours is replaced in the store too, so the same warning does not
        // return at the next start. With an empty palette the stored index is left alone.
        if (palette > 0 && (carColorNum < 0 || carColorNum >= palette)) {
            Log::Warning(fmt::format("{} {} is outside the palette of {} of \"{}\"; colour {} used",
                                     key, carColorNum, palette, gameObject().Path(), fresh));
            carColorNum = fresh;
            store.SetInt(key, carColorNum);
        }
    }
    Paint();
}

void SetCarColor::SetColor(int num) {
    // A number outside the palette changes neither the store nor the paint.
    if (num < 0 || num >= int(carColors.size())) {
        Log::Warning(fmt::format("SetCarColor on \"{}\": colour {} is outside the palette of {}",
                                 gameObject().Path(), num, carColors.size()));
        return;
    }
    carColorNum = num;
    world().store().SetInt(ColorKey(carId), num);
    Paint();
}

void SetCarColor::Paint() {
    if (carColorNum < 0 || carColorNum >= int(carColors.size())) return;
    const Color c = carColors[size_t(carColorNum)];
    for (const Ref<Renderer>& ref : rends)
        if (Renderer* rend = ref.get())
            if (Material* own = rend->GetMaterialInstance()) own->SetColor("_Color", c);
}

}  // namespace kerb
