#pragma once
// Runs a scenario script against a running game.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/invariants.h"
#include "app/script.h"
#include "engine/core/world.h"

namespace kerb::app {

inline constexpr float kFrameSeconds = 1.0f / 60.0f;

struct RunnerHooks {
    // Sets what the advertising SDK has ready ("ready", "none", "alternate").
    std::function<bool(const std::string&)> setAdsMode;
    // Asked before each frame and command: true stops the run (Ctrl-C).
    std::function<bool()> stopRequested;
    // Told of each command before it runs (the trace marks them).
    std::function<void(const Command&)> onCommand;
    // Called after every frame the script steps (the window draws it here).
    std::function<void()> afterFrame;
    // Writes a picture of the current frame; false with the reason. Unset: a headless run,
    // where `shot` does nothing.
    std::function<bool(const std::string& path, std::string& error)> shot;
};

// What Run returns when stopRequested stopped it.
inline constexpr int kRunInterrupted = 130;

class Runner {
  public:
    Runner(World& world, const Script& script, std::FILE* err, RunnerHooks hooks = {});
    // 0: every command ran and every expectation held; 1: an expectation failed or a
    // command could not run (the message names the script line); kRunInterrupted: stopped.
    int Run();
    uint64_t framesRun() const { return frames_; }

    // PATH, #TAG, @TYPE, each optionally followed by /child/path. nullptr when missing.
    SceneObject* Resolve(const std::string& path) const;

  private:
    bool Exec(const Command& c);
    bool Fail(const Command& c, const std::string& message);
    void Frames(uint64_t n);
    // Touches from the widget's screen position (or the screen's middle when nullptr) moved
    // by `delta` over that time, and the widget's pointer events.
    void Drag(SceneObject* widget, Vec2 delta, double seconds);

    World& world_;
    const Script& script_;
    std::FILE* err_;
    RunnerHooks hooks_;
    uint64_t logStart_ = 0;
    uint64_t frames_ = 0;
    std::unique_ptr<Invariants> invariants_;  // judged from the script's start
    bool stopped_ = false;
};

// A script value: true/false, a whole number, a number, or text.
Value ParseLiteral(const std::string& word, bool quoted);

}  // namespace kerb::app
