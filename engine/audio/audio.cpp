/*
 * Tracks playback as arithmetic on a clock that stands still during the global pause. Sources
 * store their start on that clock and derive position from it, so pausing needs no per-source
 * work.
 */
#include "engine/audio/audio.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace kerb {

void AudioSystem::SetPaused(bool paused) {
    if (paused == paused_) return;
    // Paused at 10 and resumed at 14, pausedTotal_ grows by 4, so soundTime at 15 is 11. The early
    // return above keeps a repeated pause from moving pausedSince_.
    double now = world_.clock().unscaledTime;
    if (paused)
        pausedSince_ = now;
    else
        pausedTotal_ += now - pausedSince_;
    paused_ = paused;
    if (output_) output_->PausedChanged(paused);
    if (world_.HasObservers()) world_.Trace("sound", paused ? "paused" : "resumed");
}

AudioClip* AudioSystem::LoadClip(std::string_view name) const {
    return world_.assets().Find<AudioClip>(name);
}

double AudioSystem::soundTime() const {
    double now = world_.clock().unscaledTime;
    return now - pausedTotal_ - (paused_ ? now - pausedSince_ : 0);
}

void AudioSource::Play() {
    playing_ = true;
    startedAt_ = world().audio().soundTime();
    ++plays_;
    ++world().audio().plays_;
    if (world().HasObservers()) world().Trace("play", clip ? clip->name() : "(no clip)");
    if (auto* out = world().audio().output()) out->Started(*this);
}

void AudioSource::Stop() {
    if (!playing_) return;
    playing_ = false;
    if (auto* out = world().audio().output()) out->Stopped(*this);
}

float AudioSource::time() const {
    if (!playing_) return 0;
    double t = world().audio().soundTime() - startedAt_;
    // A looping 2-second clip started 5 seconds ago is at 1. The length check avoids fmod by zero,
    // which gives NaN.
    if (clip && loop && clip->length > 0) t = std::fmod(t, double(clip->length));
    return float(t);
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !clip) return playing_ && clip;
    return loop || world().audio().soundTime() - startedAt_ < clip->length;
}

void AudioSource::OnCreate() {
    if (playOnCreate) Play();
}

}  // namespace kerb
