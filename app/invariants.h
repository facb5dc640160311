#pragma once
// What must hold after anything a player does: the random player checks it after every
// step, and `expect invariants` in a scenario script checks it at that line.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/core/world.h"

namespace kerb::app {

class Invariants {
  public:
    // Remembers the log position and the saved values as they stand now, so that only what
    // happens from here on is judged (a save damaged before the run is the loader's matter).
    explicit Invariants(World& world);

    // Empty when everything holds, else one line saying what broke.
    std::optional<std::string> Check();

  private:
    struct Saved {
        bool present = false;
        int value = 0;
        std::string check;
    };
    Saved Read(const std::string& key, const std::string& checkKey) const;

    World& world_;
    uint64_t logSeen_ = 0;
    std::map<std::string, Saved> checked_;   // values with a check value, by key
    std::map<std::string, Saved> balances_;  // balances, by key
};

}  // namespace kerb::app
