#pragma once
// The readable trace of a play: one line per event with its game time. An object switched
// on and off several times in one frame shows once, in the state it ended the frame in.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"

namespace kerb::app {

class Trace : public WorldObserver {
  public:
    // categories: "all" (or empty) for every event, else a comma-separated list of the
    // categories to print ("scene,click,text,store").
    Trace(World& world, std::FILE* out, std::string_view categories = "all");
    ~Trace() override;
    void OnEvent(std::string_view category, std::string_view text) override;
    // Prints what the current frame has held back; the next frame does it by itself.
    void Flush();
    size_t lines() const { return lines_; }
    // FNV hash of every line printed: the same scene, script and seed give the same hash.
    uint64_t hash() const { return hash_; }

  private:
    struct Held {
        double time;
        std::string category;
        std::string text;
    };
    bool Wanted(std::string_view category) const;
    void Print(const Held& event);

    World& world_;
    std::vector<std::string> only_;  // empty: every category
    std::FILE* out_;
    int logSink_ = 0;
    size_t lines_ = 0;
    uint64_t hash_ = 1469598103934665603ull;
    std::vector<Held> frameEvents_;  // this frame's, in order, until it ends
    uint64_t frame_ = 0;
};

}  // namespace kerb::app
