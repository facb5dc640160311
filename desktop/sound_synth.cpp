/*
 * Renders a sound shape into mono samples, one by one: the frequency slides from its start to its
 * end, a running phase picks the point in the wave, and volume and envelope scale it. No state
 * outlives a call.
 */
#include "desktop/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kerb::desktop {

// With an attack of 0.1, a decay of 0.2 and a sustain of 0.5, the level at t = 0.2 is 1 - 0.5 *
// 0.1 / 0.2 = 0.75, before any release.
float Envelope(const SoundShape& s, float t, float seconds) {
    float level = s.sustain;
    if (s.attack > 0 && t < s.attack)
        level = t / s.attack;
    else if (s.decay > 0 && t < s.attack + s.decay)
        level = 1 - (1 - s.sustain) * (t - s.attack) / s.decay;
    // The release ends the clip, so no clip stops with a click.
    float left = seconds - t;
    if (s.release > 0 && left < s.release) level *= std::max(left, 0.0f) / s.release;
    return level;
}

std::vector<float> Synthesize(const SoundShape& s, float seconds, int rate) {
    size_t n = size_t(std::max(0.0f, seconds) * float(rate));
    std::vector<float> out(n);
    double phase = 0;
    uint32_t noise = 0x9e3779b9u;
    float held = 0;  // noise is held for a period of the frequency, which colours it
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / float(rate);
        float f = s.frequency + (s.frequencyEnd - s.frequency) * (seconds > 0 ? t / seconds : 0);
        double before = phase;
        // The phase is summed step by step because f changes with t; f * t would bend the pitch
        // during a slide.
        phase += double(f) / rate;
        phase -= std::floor(phase);
        float v = 0;
        switch (s.wave) {
            case Waveform::Sine:
                v = float(std::sin(phase * 2 * M_PI));
                break;
            case Waveform::Square:
                v = phase < 0.5 ? 1.0f : -1.0f;
                break;
            case Waveform::Triangle:
                v = float(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
                break;
            case Waveform::Saw:
                v = float(2 * phase - 1);
                break;
            case Waveform::Noise:
                // A drop in phase marks a new period; the first sample draws too, so the initial 0
                // is not heard.
                if (phase < before || i == 0) {
                    noise = noise * 1664525u + 1013904223u;
                    held = float(noise >> 8) / float(1u << 23) - 1.0f;
                }
                v = held;
                break;
        }
        out[i] = v * s.volume * Envelope(s, t, seconds);
    }
    return out;
}

}  // namespace kerb::desktop
