// Sound heard: clips synthesised from their data, played through SDL, silent when paused.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/game.h"
#include "desktop/sdl_audio.h"
#include "desktop/sound_synth.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigidbody.h"
#include "tests/desktop/desktop_fixture.h"

namespace kerb::desktop {
namespace {

// Tests sound at several depths: the synthesiser's samples alone, the whole path from a playing
// source through SDL's disk driver into a file, and the mixer called by hand with no device open.
// Loudness is measured as the root mean square of a range of samples, which clips the range's end
// to the data and gives 0 for an empty range.
float Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    to = std::min(to, s.size());
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return to > from ? float(std::sqrt(sum / double(to - from))) : 0.0f;
}

TEST(SoundSynthTest, ShapesGiveTheirLoudnessAndEndInSilence) {
    SoundShape s;
    s.wave = Waveform::Square;
    s.volume = 0.5f;
    s.sustain = 1;
    for (Waveform w :
         {Waveform::Sine, Waveform::Square, Waveform::Triangle, Waveform::Saw, Waveform::Noise}) {
        s.wave = w;
        auto a = Synthesize(s, 0.5f, 48000);
        // Half a second at 48000 samples a second is 24000.
        ASSERT_EQ(a.size(), 24000u);
        // Samples 4800 to 19200 are 0.1 s to 0.4 s, away from the start and the release.
        EXPECT_GT(Rms(a, 4800, 19200), 0.1f) << int(w);
        // Samples within plus or minus 0.5 cannot have a root mean square above 0.5.
        EXPECT_LE(Rms(a, 0, a.size()), 0.5f) << int(w);
        EXPECT_NEAR(a.back(), 0, 1e-3) << "the release ends in silence";
        EXPECT_EQ(a, Synthesize(s, 0.5f, 48000)) << "the same data, the same samples";
    }
}

TEST(SdlAudioTest, DiskDeviceHearsTheHornAndNothingWhilePaused) {
    auto file = std::filesystem::temp_directory_path() / "kerb_audio_test.raw";
    std::filesystem::remove(file);
    // SDL reads these when the audio device is opened, so they must be set before Open.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    test::RegisterGameTypesOnce();
    app::GameOptions o;
    o.memory = true;
    app::Game game(o);
    ASSERT_TRUE(game.Setup());
    ASSERT_TRUE(game.Start("Menu"));
    World& world = game.world();
    auto* source = world.CreateObject("Horn")->AddComponent<AudioSource>();
    source->clip = world.audio().LoadClip("horn");
    ASSERT_TRUE(source->clip);
    auto wait = [] { std::this_thread::sleep_for(std::chrono::milliseconds(250)); };
    {
        // Lives in its own block so that it is destroyed before the file is read back.
        SdlAudio audio(world);
        ASSERT_TRUE(audio.Open());
        wait();
        source->Play();
        wait();
        world.audio().SetPaused(true);
        wait();
    }
    unsetenv("SDL_AUDIODRIVER");
    std::ifstream in(file, std::ios::binary);
    std::vector<float> s((std::filesystem::file_size(file)) / sizeof(float));
    in.read(reinterpret_cast<char*>(s.data()), std::streamsize(s.size() * sizeof(float)));
    std::filesystem::remove(file);
    // Judged by windows of the whole file, since the device writes with some delay: loud
    // while the horn sounds, silent once paused, well before the clip's end.
    constexpr size_t kWindow = 1024;
    std::vector<bool> loud;
    // Only whole windows count; a tail shorter than 1024 samples is dropped.
    for (size_t at = 0; at + kWindow <= s.size(); at += kWindow)
        loud.push_back(Rms(s, at, at + kWindow) > 0.2f);
    ASSERT_GE(loud.size(), 16u);
    size_t first = std::find(loud.begin(), loud.end(), true) - loud.begin();
    // One past the last loud window, or 0 if none is loud. For quiet, loud, loud, quiet, first is
    // 1 and last is 3, a span of two windows.
    size_t last = loud.rend() - std::find(loud.rbegin(), loud.rend(), true);
    ASSERT_LT(first, loud.size()) << "the horn was heard";
    EXPECT_GE(loud.size() - last, 4u) << "silence after the pause";
    EXPECT_LT((last - first) * kWindow, size_t(0.8 * SdlAudio::kRate)) << "the pause cut it short";
    // Skips one window after the last loud one, since the sound may still be fading there.
    EXPECT_LT(Rms(s, last * kWindow + kWindow, s.size()), 0.01f);
}

TEST(SdlAudioTest, NoAudioDeviceWarnsOnceAndPlayGoesOn) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    test::RegisterGameTypesOnce();
    app::GameOptions o;
    o.memory = true;
    app::Game game(o);
    ASSERT_TRUE(game.Setup());
    ASSERT_TRUE(game.Start("Menu"));
    SdlAudio audio(game.world());
    EXPECT_FALSE(audio.Open());
    unsetenv("SDL_AUDIODRIVER");
    int warnings = 0;
    // Counts the lines that begin with the prefix; rfind from position 0 matches nowhere else.
    for (auto& l : Log::Lines())
        warnings += l.text.rfind("No sound: ", 0) == 0;
    EXPECT_EQ(warnings, 1);
    // The world must step and Update must return with no device behind them.
    for (int i = 0; i < 10; ++i)
        game.world().Step(1.0f / 60);
    audio.Update();
}

}  // namespace
}  // namespace kerb::desktop

namespace kerb::desktop {
namespace {

TEST(SdlAudioTest, EngineHumFollowsThePlayerCarsSpeed) {
    test::RegisterGameTypesOnce();
    app::GameOptions o;
    o.memory = true;
    app::Game game(o);
    ASSERT_TRUE(game.Setup());
    ASSERT_TRUE(game.Start("FreeRide"));
    World& world = game.world();
    for (int i = 0; i < 3; ++i)
        world.Step(1.0f / 60);
    SceneObject* car = world.FindWithTag("Player");
    ASSERT_TRUE(car);
    auto* body = car->GetComponent<Rigidbody>();
    ASSERT_TRUE(body);
    SdlAudio audio(world);  // no device: the mixer is run by hand
    std::vector<float> out(48000);
    auto loudness = [&](float speed) {
        // No world step follows, so the body keeps this speed while both passes are mixed.
        body->velocity = Vec3(0, 0, speed);
        audio.Update();
        audio.Mix(out.data(), int(out.size()));  // a second to settle
        audio.Mix(out.data(), int(out.size()));
        return Rms(out, 0, out.size());
    };
    float idle = loudness(0);
    EXPECT_FLOAT_EQ(audio.humSpeed(), 0);
    EXPECT_GT(idle, 0.01f);  // the engine idles
    float fast = loudness(30);
    EXPECT_FLOAT_EQ(audio.humSpeed(), 30);
    EXPECT_GT(fast, idle * 1.5f);
    world.audio().SetPaused(true);
    audio.PausedChanged(true);
    // Exactly 0, not just quiet: a pause must silence the hum even at speed.
    EXPECT_EQ(loudness(30), 0);
}

}  // namespace
}  // namespace kerb::desktop
