#pragma once
// The readable trace of a play: one line per event with its game time.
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
    size_t lines() const { return lines_; }
    // FNV hash of every line printed: the same scene, script and seed give the same hash.
    uint64_t hash() const { return hash_; }

  private:
    bool Wanted(std::string_view category) const;

    World& world_;
    std::vector<std::string> only_;  // empty: every category
    std::FILE* out_;
    int logSink_ = 0;
    size_t lines_ = 0;
    uint64_t hash_ = 1469598103934665603ull;
};

}  // namespace kerb::app
