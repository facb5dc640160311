#pragma once
// The options every command that plays the game shares (play, window, monkey): one place
// declares, checks and documents them, so each command refuses bad input the same way.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "app/game.h"

namespace kerb::app {

struct PlayOptions {
    std::string save;           // --save FILE; empty: the default save
    bool memory = false;        // --memory: nothing is written to disk
    std::string start;          // --start SCENE; empty: the first scene
    std::string trace;          // --trace[=LIST]: empty off, "all", or trace categories
    uint64_t seed = 1;          // --seed N
    std::string ads = "ready";  // --ads ready|none|alternate
    std::string scenes;         // --scenes DIR, given before or after the command
};

// The trace categories a --trace list may name.
const std::vector<std::string>& TraceCategories();

// --scenes on the root command; subcommands pass it through, so it may stand after them.
void AddScenesOption(CLI::App& root, std::string& scenes);

// --save, --memory, --start, --trace, --seed, --ads on a play-like command.
void AddPlayOptions(CLI::App& command, PlayOptions& options);

// The command line as CLI11 wants it (reversed), with "--trace LIST" written as
// "--trace=LIST" when LIST is made of trace categories and a bare "--trace" as
// "--trace=all", so that "--trace SCRIPT" still means a full trace of that script.
std::vector<std::string> CommandLineArgs(int argc, char** argv);

// Reads a seed: a whole number from 0 to 2^64-1, nothing else. False with a message.
bool ParseSeed(const std::string& text, uint64_t& seed, std::string& error);

// What the game needs of the options; scenes already merged from the root.
GameOptions ToGameOptions(const PlayOptions& options);

}  // namespace kerb::app
