#pragma once
// Sound: clips by name from the game's resources, sources that play them, and the global
// pause that the pause menus use. Headless: playing is tracked in time, nothing is heard.
#include <string_view>

#include "engine/core/assets.h"
#include "engine/core/component.h"

namespace kerb {

class World;
class AudioSource;

// A device that makes the sound heard (the desktop's); headless there is none. Told of
// every start and stop as it happens and of the global pause.
class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    virtual void Started(AudioSource& source) = 0;
    virtual void Stopped(AudioSource& source) = 0;
    virtual void PausedChanged(bool paused) = 0;
};

class AudioSystem {
  public:
    explicit AudioSystem(World& world) : world_(world) {}
    bool paused() const { return paused_; }
    void SetPaused(bool paused);
    // The clip of that name from the game's resources, or nullptr.
    AudioClip* LoadClip(std::string_view name) const;
    // Real seconds of sound so far, not counting the paused stretches.
    double soundTime() const;
    uint64_t playCount() const { return plays_; }

    void SetOutput(AudioOutput* output) { output_ = output; }
    AudioOutput* output() const { return output_; }

  private:
    friend class AudioSource;
    World& world_;
    bool paused_ = false;
    double pausedSince_ = 0;
    double pausedTotal_ = 0;
    uint64_t plays_ = 0;
    AudioOutput* output_ = nullptr;
};

class AudioSource : public Component {
  public:
    AudioClip* clip = nullptr;
    float volume = 1.0f;
    bool loop = false;
    bool playOnCreate = false;

    // From the beginning, whatever was playing.
    void Play();
    void Stop();
    bool isPlaying() const;
    float time() const;  // seconds into the clip
    int playCount() const { return plays_; }

    void OnCreate() override;

  private:
    bool playing_ = false;
    double startedAt_ = 0;
    int plays_ = 0;

    KERB_DECLARE(AudioSource, KERB_FIELDS(clip, volume, loop, playOnCreate), KERB_OPS(Play, Stop))
};

}  // namespace kerb
