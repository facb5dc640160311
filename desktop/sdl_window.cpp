#include "desktop/sdl_window.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace kerb::desktop {

namespace {

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// SDL unloads Xlib when it cannot connect, and LeakSanitizer cannot name an unloaded
// library, so what Xlib keeps from the failed try would escape the suppressions.
#if defined(__SANITIZE_ADDRESS__)
#define KERB_LEAKS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KERB_LEAKS_CHECKED 1
#endif
#endif
void KeepXlibLoaded() {
#ifdef KERB_LEAKS_CHECKED
    ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NODELETE);
#endif
}

// Only the display servers the environment names are tried: when they all fail, SDL's own
// order would end on its offscreen driver and the game would run where nobody sees it.
// A busy server refuses connections for a moment (a full listen queue), so each is tried a
// few times before the display counts as unreachable.
bool InitVideo(std::string& why) {
    if (Set("SDL_VIDEODRIVER")) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        why = fmt::format("cannot open the display: {}", SDL_GetError());
        return false;
    }
    struct Server {
        const char *driver, *variable;
    };
    std::vector<Server> servers;
    if (Set("DISPLAY")) servers.push_back({"x11", "DISPLAY"});
    if (Set("WAYLAND_DISPLAY")) servers.push_back({"wayland", "WAYLAND_DISPLAY"});
    KeepXlibLoaded();
    constexpr int kTries = 6;
    for (int t = 0; t < kTries; ++t) {
        if (t > 0) std::this_thread::sleep_for(std::chrono::milliseconds(25 << t));
        for (const Server& s : servers) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, s.driver);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        }
    }
    why = "cannot open the display";
    const char* sep = " ";
    for (const Server& s : servers) {
        why += fmt::format("{}{}=\"{}\"", sep, s.variable, std::getenv(s.variable));
        sep = " or ";
    }
    why += fmt::format(": {}", SDL_GetError());
    return false;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& o, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return nullptr;
    };
    // Without a display SDL would fall back to drivers no player can see (offscreen, the
    // console); a forced SDL_VIDEODRIVER is taken as meant.
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("SDL_VIDEODRIVER"))
        return fail("no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)");
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        std::string why;
        if (!InitVideo(why)) return fail(why);
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width, o.height, flags);
    if (!w->window_) return fail(fmt::format("cannot open a window: {}", SDL_GetError()));
    SDL_SetWindowMinimumSize(w->window_, 1, 1);
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) return fail(fmt::format("no OpenGL 3.3 core context: {}", SDL_GetError()));
    if (epoxy_gl_version() < 33)
        return fail(fmt::format("OpenGL 3.3 is needed, the driver has {}.{}",
                                epoxy_gl_version() / 10, epoxy_gl_version() % 10));
    // Adaptive vsync first, then plain vsync; a driver with neither runs unsynchronised.
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    return w;
}

SdlWindow::~SdlWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

void SdlWindow::DrawableSize(int& width, int& height) const {
    if (minimised()) {
        width = height = 0;
        return;
    }
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

bool SdlWindow::minimised() const {
    return minimisedByEvent_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

void SdlWindow::OnEvent(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT || e.window.windowID != SDL_GetWindowID(window_)) return;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            minimisedByEvent_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            minimisedByEvent_ = false;
            break;
        default:
            break;
    }
}

void SdlWindow::Swap() {
    SDL_GL_SwapWindow(window_);
}

std::string SdlWindow::glVersion() const {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return fmt::format("{} ({})", v ? v : "?", r ? r : "?");
}

}  // namespace kerb::desktop
