/*
 * Decides whether a car is owned from its scene data and the store, and records a purchase. A car
 * not marked locked is owned without a store lookup.
 */
#include "garage/car_locker2.h"

#include <string>

#include "engine/core/world.h"
#include "engine/store/settings_store.h"

namespace kerb {

namespace {
// Car number 3 gives "Car3Open".
std::string OpenKey(int car) {
    return "Car" + std::to_string(car) + "Open";
}
}  // namespace

void CarLocker2::OnStart() {
    GetCarUnlocked();
}

bool CarLocker2::GetCarUnlocked() {
    // Any stored value but 0 counts as bought.
    carUnlocked = !carLocked || world().store().GetInt(OpenKey(carIndex), 0) != 0;
    return carUnlocked;
}

void CarLocker2::SetCarUnlocked() {
    carUnlocked = true;
    world().store().SetInt(OpenKey(carIndex), 1);
}

}  // namespace kerb
