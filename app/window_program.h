#pragma once
// `kerb window` runs in a program of its own, kerb-window, so that the headless commands never
// load the window's libraries (SDL2, GL, ImGui, FreeType): they are most of kerb's start-up.
#include <string>

namespace kerb::app {

// Where kerb-window is for the running program: beside it (the build tree), or in
// ../libexec/kerb from its bin/ folder (an install). Empty when neither has it.
std::string FindWindowProgram();

// Replaces this process by kerb-window with the same command line; returns only when it
// cannot be started (after saying why on stderr), with 2.
int ExecWindowProgram(char** argv);

}  // namespace kerb::app
