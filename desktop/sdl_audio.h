#pragma once
// The sound heard: SDL audio playing the clips the logic starts, synthesised from their
// sound data, and an engine hum that follows the player car's speed. Without an audio
// device it warns once and the game plays on in silence.
#include <SDL2/SDL.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/handle.h"

namespace kerb {
class World;
}

namespace kerb::desktop {

class SdlAudio : public AudioOutput {
  public:
    static constexpr int kRate = 48000;

    explicit SdlAudio(World& world);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the device and plugs into the world's sound; false (with one warning) when
    // there is none.
    bool Open();
    bool open() const { return device_ != 0; }

    // Once a frame, on the logic's thread: ends loops whose source went away and sets
    // the hum from the player car's speed (metres a second).
    void Update();
    float humSpeed() const { return humSpeed_; }
    size_t voiceCount() const;

    void Started(AudioSource& source) override;
    void Stopped(AudioSource& source) override;
    void PausedChanged(bool paused) override;

    // The mixer itself, also run by tests without a device.
    void Mix(float* out, int frames);

  private:
    struct Voice {
        const std::vector<float>* samples;
        size_t pos = 0;
        float volume = 1;
        bool loop = false;
        Ref<AudioSource> source;
    };
    const std::vector<float>& Samples(const AudioClip& clip);
    static void Callback(void* self, Uint8* stream, int bytes);

    World& world_;
    SDL_AudioDeviceID device_ = 0;
    bool initialised_ = false;
    std::map<const AudioClip*, std::unique_ptr<std::vector<float>>> cache_;
    std::vector<Voice> voices_;  // guarded by the device lock
    bool paused_ = false;
    float humSpeed_ = 0;
    bool driving_ = false;
    float humLevel_ = 0, humPhase_ = 0, humFrequency_ = 40;
};

}  // namespace kerb::desktop
