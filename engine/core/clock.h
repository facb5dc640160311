#pragma once
// Game time. The global time scale multiplies frame time for everything that moves,
// counts or waits: 1 runs, 1e-9 is the city pause, exactly 0 freezes the race scene.
#include <cstdint>

namespace kerb {

struct Clock {
    float timeScale = 1.0f;
    float deltaTime = 0.0f;           // scaled length of this frame
    float unscaledDeltaTime = 0.0f;   // real length of this frame
    double time = 0.0;                // game seconds since the start
    double unscaledTime = 0.0;        // real seconds since the start
    double timeSinceLevelLoad = 0.0;  // game seconds since the active scene was loaded
    float fixedDeltaTime = 0.02f;     // physics step, game seconds
    int maxStepsPerFrame = 8;         // a long frame never runs more physics steps than this
    uint64_t frameCount = 0;
    bool inFixedStep = false;  // deltaTime reads fixedDeltaTime inside physics steps
};

}  // namespace kerb
