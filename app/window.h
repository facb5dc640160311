#pragma once
// `kerb window`: the game played in a desktop window, on the same logic, scenes, save and
// fixed 1/60 s frame as the headless game.
#include <cstdint>
#include <string>

#include "app/play_options.h"

namespace kerb::app {

struct WindowArgs {
    PlayOptions play;  // --save, --memory, --start, --trace, --seed, --ads, --scenes
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::string script;      // a scenario played in the window (each frame drawn)
    std::string screenshot;  // written off the last frame
    int64_t frames = -1;     // stop after that many frames (-1: when the window closes)
    std::string record;      // write the player's input there as a scenario script
    bool watch = false;      // reload scene files saved while the window runs
};

// Reads "WIDTHxHEIGHT"; false with the reason.
bool ParseWindowSize(const std::string& text, int& width, int& height, std::string& error);

// 0 when closed normally (or the script passed); 1 when the script failed; 2 when the
// window or the game could not start (one line on stderr says why).
int RunWindow(const WindowArgs& args);

}  // namespace kerb::app
