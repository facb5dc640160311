/*
 * On creation, switches off the listed cars, then activates the one the saved index selects, moves
 * it to the start point and makes it the camera's target.
 */
#include "core/game_controller1.h"

#include <fmt/format.h>

#include "core/car_index.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "engine/vehicle/vehicle.h"

namespace kerb {

void GameController1::OnCreate() {
    auto& store = world().store();
    int stored = store.HasKey("SelectedCarIndex") ? store.GetInt("SelectedCarIndex") : 0;
    int index = CarIndexInList(stored, cars.size(), "SelectedCarIndex", gameObject());
    for (auto& c : cars)
        if (c) c->SetActive(false);
    Log::Info(fmt::format("selCarIndex {}", stored));
    // A negative index selects nothing; the return comes after the loop, so the cars are already
    // off and curCar keeps its value.
    if (index < 0) return;
    curCar = cars[size_t(index)];
    SceneObject* car = curCar.get();
    if (!car) return;
    car->SetActive(true);
    if (SceneObject* sp = startPoint.get()) {
        car->SetPosition(sp->position());
        car->SetRotation(sp->rotation());
    }
    if (auto* c = cam.get()) c->SetTarget(car);
}

}  // namespace kerb
