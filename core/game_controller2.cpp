/*
 * Load settles selCarIndex first, and the other three steps depend on it, so it must run before
 * them. ShowCar leaves just that car active, while SetCam and SetCarPosAndRot both go through
 * GetCurCar. The car is placed last, when the camera already has its target.
 */
#include "core/game_controller2.h"

#include <algorithm>

#include "core/car_index.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "engine/vehicle/vehicle.h"

namespace kerb {

void GameController2::OnStart() {
    Load();
    ShowCar();
    SetCam();
    SetCarPosAndRot();
}

void GameController2::Load() {
    auto& store = world().store();
    int stored = store.HasKey("SelectedCarIndex") ? store.GetInt("SelectedCarIndex") : 0;
    // Kept inside the list so that GetCurCar always names a car when there is one.
    selCarIndex =
        std::max(0, CarIndexInList(stored, cars.size(), "SelectedCarIndex", gameObject()));
}

void GameController2::ShowCar() {
    for (size_t i = 0; i < cars.size(); ++i)
        if (SceneObject* c = cars[i].get()) c->SetActive(int(i) == selCarIndex);
}

void GameController2::SetCam() {
    if (auto* c = cam.get()) c->SetTarget(GetCurCar());
}

void GameController2::SetCarPosAndRot() {
    SceneObject* car = GetCurCar();
    SceneObject* sp = startPoint.get();
    if (car && sp) car->SetPositionAndRotation(sp->position(), sp->rotation());
}

SceneObject* GameController2::GetCurCar() const {
    // With no cars, whatever index Load leaves, even 0, fails the size test, so callers get null
    // instead of a read past the end.
    if (selCarIndex < 0 || size_t(selCarIndex) >= cars.size()) return nullptr;
    return cars[size_t(selCarIndex)].get();
}

}  // namespace kerb
