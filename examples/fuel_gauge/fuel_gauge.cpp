#include "fuel_gauge.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/scene_object.h"

void FuelGauge::OnStart() {
    fuel = capacity;
    InvokeRepeating("Burn", 1, 1);
    Show();
}

void FuelGauge::Burn() {
    fuel = std::max(0.0f, fuel - burnPerSecond);
    Show();
    if (!low && fuel <= lowShare * capacity) {
        low = true;
        StopRoutine("Blink");  // one refuelled and run low again within a blink
        StartRoutine("Blink");
    }
    if (fuel == 0) CancelInvoke("Burn");  // an empty tank burns nothing
}

void FuelGauge::Refuel(float litres) {
    fuel = std::min(capacity, fuel + std::max(0.0f, litres));
    low = fuel <= lowShare * capacity;
    if (fuel > 0 && !IsInvoking("Burn")) InvokeRepeating("Burn", 1, 1);
    Show();
}

// Runs while the tank is low; the lamp is left off when it ends.
kerb::Routine FuelGauge::Blink() {
    while (low) {
        if (kerb::SceneObject* lamp = warningLamp.get()) lamp->SetActive(!lamp->activeSelf());
        ++blinks;
        co_await kerb::Wait(blinkSeconds);
    }
    if (kerb::SceneObject* lamp = warningLamp.get()) lamp->SetActive(false);
}

void FuelGauge::Show() {
    char text[32];
    std::snprintf(text, sizeof text, "Fuel: %.0f l", fuel);
    if (kerb::Text* t = label.get()) t->SetText(text);
}
