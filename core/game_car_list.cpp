/*
 * Chooses the player's car among the children of its own object when the scene starts. The stored
 * index passes two checks: LoadPlayerCar compares it with its check string, and OnStart then fits
 * it to the number of children. Only after both are the other cars switched off and the chosen one
 * placed and followed.
 */
#include "core/game_car_list.h"

#include <string>

#include "core/car_index.h"
#include "core/utilities.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "engine/vehicle/vehicle.h"

namespace kerb {

namespace {
constexpr const char* kPlayerCarKey = "playerCar";

SceneObject* FindOrWarn(World& w, const char* name) {
    SceneObject* o = w.Find(name);
    if (!o) Log::Warning(std::string("GameObject ") + name + " not found. This is NO GOOD !");
    return o;
}
}  // namespace

void GameCarList::OnStart() {
    InitGO();
    LoadPlayerCar();

    carList.clear();
    for (int i = 0; i < gameObject().childCount(); ++i)
        carList.emplace_back(gameObject().GetChild(i));
    int index = CarIndexInList(currentCar, carList.size(), kPlayerCarKey, gameObject());
    // Without children there is no car to place, and the camera is left as it was.
    if (index < 0) return;
    currentCar = index;
    // The chosen car is not switched on here; it keeps the active state it had.
    for (size_t i = 0; i < carList.size(); ++i)
        if (int(i) != currentCar) carList[i]->SetActive(false);

    SceneObject* car = carList[size_t(currentCar)].get();
    if (SceneObject* sp = carStartPointT.get()) {
        car->SetPosition(sp->position());
        car->SetRotation(sp->rotation());
    }
    if (SceneObject* rig = cameraRig.get())
        if (auto* follow = rig->GetComponent<FollowCamera>()) follow->SetTarget(car);
}

void GameCarList::InitGO() {
    carStartPointT = FindOrWarn(world(), "StartPoint");
    cameraRig = FindOrWarn(world(), "Multipurpose Camera Rig");
}

void GameCarList::LoadPlayerCar() {
    auto& store = world().store();
    // With nothing stored, currentCar keeps its value and the store is not written.
    if (!store.HasKey(kPlayerCarKey)) return;
    currentCar = store.GetInt(kPlayerCarKey);
    const std::string& field = Utilities::playerCarVerifyField;
    if (!store.HasKey(field) ||
        store.GetString(field) != Utilities::Md5Sum(std::to_string(currentCar))) {
        // A missing or different check string discards the index. Zero and its matching string are
        // written together, so the next load finds a pair that agrees.
        currentCar = 0;
        StoreWriteGroup group(store);
        store.SetInt(kPlayerCarKey, 0);
        store.SetString(field, Utilities::Md5Sum("0"));
    }
}

}  // namespace kerb
