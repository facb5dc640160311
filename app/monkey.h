#pragma once
// The random player: plays headless as a careless person would, with a seed deciding
// every step, and checks the invariants after each one. On a break it stops and leaves a
// scenario script that `kerb play` replays to the same break.
#include <cstdint>
#include <cstdio>
#include <string>

namespace kerb::app {

struct MonkeyOptions {
    uint64_t seed = 1;          // the player's choices and the game's own random numbers
    double minutes = 1;         // of play (frames of 1/60 s), not of the wall clock
    std::string start;          // first scene; empty: the logo
    std::string save;           // SQLite save; empty: the save is kept in memory
    std::string scenes;         // folder of the scene files; empty: the shipped scenes
    std::string out;            // the reproducer; empty: monkey-SEED.kerb in the working folder
    std::string trace;          // empty: no trace printed; "all" or a list of trace categories
    std::string ads = "ready";  // what the advertising SDK has ready
    bool progress = true;       // a line on stderr for every minute of play
};

// 0: no break; 1: a break (reported on err, the reproducer written); 2: the game could
// not start or the reproducer could not be written.
int RunMonkey(const MonkeyOptions& options, std::FILE* out, std::FILE* err);

}  // namespace kerb::app
