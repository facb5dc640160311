#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/vehicle/vehicle.h"

namespace kerb {

void DriverInput::OnUpdate() {
    auto* car = gameObject().GetComponent<CarController>();
    if (!car) {
        if (!warned_)
            Log::Warning(fmt::format("DriverInput on \"{}\" has no CarController to drive",
                                     gameObject().Path()));
        warned_ = true;
        return;
    }
    const Input& in = world().input();
    // An axis held off its centre (pedals, wheel, tilt) wins over the keys.
    auto read = [&](const std::string& axis, const std::string& plus, const std::string& minus) {
        float v = in.GetAxis(axis);
        if (v != 0) return v;
        return float(in.GetKey(plus)) - float(in.GetKey(minus));
    };
    car->throttle = read(throttleAxis, throttleKey, reverseKey);
    car->steer = read(steerAxis, rightKey, leftKey);
    car->handbrake = in.GetKey(handbrakeKey);
}

void DriverInput::OnDisable() {
    // Hands off the pedals: a car whose input is switched off must not keep its last throttle.
    if (auto* car = gameObject().GetComponent<CarController>()) {
        car->throttle = 0;
        car->steer = 0;
        car->handbrake = false;
    }
}

}  // namespace kerb
