#pragma once
// Small helpers the errand triggers share: finding the race HUD, and handing the driving over
// from one car to another.
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/vehicle.h"
#include "race/gui_controller.h"

namespace kerb::errand {

// The HUD on the object tagged "GUIController".
inline GUIController* FindHud(World& world) {
    SceneObject* o = world.FindWithTag("GUIController");
    return o ? o->GetComponent<GUIController>() : nullptr;
}

inline Rigidbody* BodyOf(SceneObject* car) {
    if (!car) return nullptr;
    if (auto* b = car->GetComponent<Rigidbody>()) return b;
    return car->GetComponentInChildren<Rigidbody>(true);
}

// Parked: standing still and out of the physics' hands.
inline void Park(SceneObject* car) {
    if (Rigidbody* b = BodyOf(car)) {
        b->velocity = Vec3(0);
        b->angularVelocity = Vec3(0);
        b->isKinematic = true;
    }
}

inline void Release(SceneObject* car) {
    if (Rigidbody* b = BodyOf(car)) b->isKinematic = false;
}

// Whether the player's input drives this car.
inline void SetDriven(SceneObject* car, bool on) {
    if (!car) return;
    if (auto* in = car->GetComponentInChildren<DriverInput>(true)) in->SetEnabled(on);
}

}  // namespace kerb::errand
