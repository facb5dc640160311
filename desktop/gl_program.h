#pragma once
// One GL program from a vertex and a fragment shader, shared by the scene and the HUD.
#include <epoxy/gl.h>

#include <string>

namespace kerb::desktop {

// Compiles both shaders (each prefixed with `header`) and links them. 0 on failure, with
// "WHAT does not build: LOG" or "WHAT does not link: LOG" in `error`; nothing is left behind.
GLuint BuildProgram(const char* what, const std::string& header, const char* vertex,
                    const char* fragment, std::string* error);

}  // namespace kerb::desktop
