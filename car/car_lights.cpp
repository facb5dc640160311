#include "car/car_lights.h"

#include "engine/core/type_registry.h"

namespace kerb {

void CarLights::OnStart() {}
void CarLights::OnUpdate() {}
void CarLights::OnLeftLight() {}
void CarLights::OnRightLight() {}
void CarLights::EmergencyLight() {}
void CarLights::ResetTurnLight() {}
void CarLights::FrontLight() {}
void CarLights::StopMove(bool) {}
void CarLights::RearMove(bool) {}
void CarLights::Horn() {}

}  // namespace kerb
