/*
 * Turns started sources into voices over cached synthesised samples, which SDL's audio thread
 * mixes into mono float output together with the engine hum. Started, Stopped, PausedChanged and
 * Update change the voices, the pause flag and the hum's targets under the device lock. SDL holds
 * that same lock while it runs Callback, so Mix takes none itself. The hum's level, phase and
 * frequency are touched by Mix alone and carry over from one buffer to the next.
 */
#include "desktop/sdl_audio.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "desktop/sound_synth.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"

namespace kerb::desktop {

namespace {
// Holds the device lock for a scope (a no-op without a device).
struct DeviceLock {
    explicit DeviceLock(SDL_AudioDeviceID d) : device(d) {
        if (device) SDL_LockAudioDevice(device);
    }
    ~DeviceLock() {
        if (device) SDL_UnlockAudioDevice(device);
    }
    SDL_AudioDeviceID device;
};
}  // namespace

SdlAudio::SdlAudio(World& world) : world_(world) {}

SdlAudio::~SdlAudio() {
    // Detaches only if no other output has taken over since. Closing the device then ends the
    // callbacks before the members they read are destroyed.
    if (world_.audio().output() == this) world_.audio().SetOutput(nullptr);
    if (device_) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(fmt::format("No sound: {}", SDL_GetError()));
        return false;
    }
    initialised_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    // With no allowed changes (the last 0), SDL converts to the hardware's format itself, so Mix
    // can count on mono floats at kRate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        Log::Warning(fmt::format("No sound: {}", SDL_GetError()));
        return false;
    }
    // A newly opened device starts paused, so this is set before the first callback can run.
    paused_ = world_.audio().paused();
    world_.audio().SetOutput(this);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

// Synthesises a clip on first use. Voices keep a pointer to the vector, so a cached one must not
// be replaced or dropped while it plays.
const std::vector<float>& SdlAudio::Samples(const AudioClip& clip) {
    auto& slot = cache_[&clip];
    if (!slot)
        slot = std::make_unique<std::vector<float>>(Synthesize(clip.sound, clip.length, kRate));
    return *slot;
}

void SdlAudio::Started(AudioSource& source) {
    if (!source.clip) return;
    // Fetched before the lock is taken, so that a slow first synthesis does not hold up the audio
    // thread.
    const auto& samples = Samples(*source.clip);
    DeviceLock lock(device_);
    // Playing again starts over.
    std::erase_if(voices_, [&](const Voice& v) { return v.source.get() == &source; });
    voices_.push_back({&samples, 0, std::clamp(source.volume, 0.0f, 1.0f), source.loop, &source});
}

void SdlAudio::Stopped(AudioSource& source) {
    DeviceLock lock(device_);
    std::erase_if(voices_, [&](const Voice& v) { return v.source.get() == &source; });
}

void SdlAudio::PausedChanged(bool paused) {
    DeviceLock lock(device_);
    paused_ = paused;
}

size_t SdlAudio::voiceCount() const {
    DeviceLock lock(device_);
    return voices_.size();
}

void SdlAudio::Update() {
    float speed = 0;
    SceneObject* car = world_.FindWithTag("Player");
    if (car)
        if (auto* body = car->GetComponent<Rigidbody>()) speed = glm::length(body->velocity);
    DeviceLock lock(device_);
    humSpeed_ = speed;
    driving_ = car != nullptr;
    // A loop lives as long as its source does; a one-shot clip is let ring out.
    std::erase_if(voices_, [](const Voice& v) {
        AudioSource* s = v.source.get();
        return v.loop && (!s || !s->IsActiveAndEnabled() || !s->isPlaying());
    });
}

void SdlAudio::Mix(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    // Leaves silence and moves nothing on, so voices resume where they stopped.
    if (paused_) return;
    for (auto& v : voices_) {
        const auto& s = *v.samples;
        // The empty check keeps a looping voice without samples from wrapping to 0 and reading
        // past the end.
        for (int i = 0; i < frames && !s.empty(); ++i) {
            if (v.pos >= s.size()) {
                if (!v.loop) break;
                v.pos = 0;
            }
            out[i] += s[v.pos++] * v.volume;
        }
    }
    std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.pos >= v.samples->size(); });
    // The hum: a low saw whose pitch and loudness rise with speed, eased so that it glides.
    float targetLevel = driving_ ? 0.05f + std::min(humSpeed_, 40.0f) * 0.003f : 0.0f;
    float targetFrequency = 40 + std::min(humSpeed_, 60.0f) * 4;
    for (int i = 0; i < frames; ++i) {
        // Each sample closes 0.05% of the gap, so about 63% is covered in 2000 samples, some 42
        // ms.
        humLevel_ += (targetLevel - humLevel_) * 0.0005f;
        humFrequency_ += (targetFrequency - humFrequency_) * 0.0005f;
        humPhase_ += humFrequency_ / kRate;
        // Keeps the phase within one cycle, from 0 up to 1, which the saw below maps to -1..1.
        humPhase_ -= std::floor(humPhase_);
        out[i] += (2 * humPhase_ - 1) * humLevel_;
    }
    for (int i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void SdlAudio::Callback(void* self, Uint8* stream, int bytes) {
    static_cast<SdlAudio*>(self)->Mix(reinterpret_cast<float*>(stream), bytes / int(sizeof(float)));
}

}  // namespace kerb::desktop
