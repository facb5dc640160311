#pragma once
// Kinds of tuning category; labels for the scene's makers, the logic goes by numbers.

namespace kerb {

enum class CarPartCategories {
    BumperFront = 0,
    BumperRear = 1,
    Spoyler = 2,
    HeadLights = 3,
    RearLights = 4,
    LowRide = 5,
};

}  // namespace kerb
