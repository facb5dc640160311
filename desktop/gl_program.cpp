/*
 * Turns a vertex and a fragment source into a linked GL program, passing back 0 and the driver's
 * log when a step fails. A GL context must be current, and the caller owns the program returned.
 */
#include "desktop/gl_program.h"

#include <fmt/format.h>

namespace kerb::desktop {

namespace {

GLuint Compile(GLenum kind, const char* what, const std::string& header, const char* src,
               std::string* error) {
    GLuint s = glCreateShader(kind);
    // The header goes first because a #version line must come before any other code in a shader.
    const char* parts[] = {header.c_str(), src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = fmt::format("{} does not build: {}", what, log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint BuildProgram(const char* what, const std::string& header, const char* vertex,
                    const char* fragment, std::string* error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, what, header, vertex, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, what, header, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are just marked for deletion here and go away with the program, so both
    // outcomes of the link are covered.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = fmt::format("{} does not link: {}", what, log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace kerb::desktop
