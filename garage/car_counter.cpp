/*
 * Mirrors one store entry in selCarIndex: reading refreshes the field, with 0 for a missing entry,
 * and writing updates both.
 */
#include "garage/car_counter.h"

#include "engine/core/world.h"
#include "engine/store/settings_store.h"

namespace kerb {

void CarCounter::OnStart() {
    GetSelCarIndex();
}

int CarCounter::GetSelCarIndex() {
    selCarIndex = world().store().GetInt("SelectedCarIndex", 0);
    return selCarIndex;
}

void CarCounter::SetSelCarIndex(int num) {
    selCarIndex = num;
    world().store().SetInt("SelectedCarIndex", num);
}

}  // namespace kerb
