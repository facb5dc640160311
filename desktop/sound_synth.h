#pragma once
// Turns a clip's sound data into samples: the game ships no sound files.
#include <vector>

#include "engine/core/assets.h"

namespace kerb::desktop {

// Mono samples in [-1, 1] for `seconds` of the shape at `rate` samples a second. The
// same shape always gives the same samples (the noise is seeded).
std::vector<float> Synthesize(const SoundShape& shape, float seconds, int rate);

// The envelope's level at time t of a clip `seconds` long.
float Envelope(const SoundShape& shape, float t, float seconds);

}  // namespace kerb::desktop
