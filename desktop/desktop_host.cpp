#include "desktop/desktop_host.h"

#include <epoxy/gl.h>

#include "desktop/gl_renderer.h"
#include "desktop/screenshot.h"
#include "desktop/sdl_input.h"
#include "engine/core/world.h"

namespace kerb::desktop {

namespace {
// A 3D pass of this many objects or fewer (the logo, the menus, the garage) leaves time in
// its frame for a shader to be built.
constexpr int kLightFrameObjects = 64;
}  // namespace

std::unique_ptr<DesktopHost> DesktopHost::Open(const WindowOptions& options, std::string* error) {
    std::unique_ptr<DesktopHost> h(new DesktopHost());
    h->window_ = SdlWindow::Open(options, error);
    if (!h->window_) return nullptr;
    h->renderer_ = GlRenderer::Create(error);
    if (!h->renderer_) return nullptr;
    h->overlay_ = std::make_unique<DebugOverlay>(h->window_->handle(), h->window_->context());
    return h;
}

DesktopHost::~DesktopHost() {
    NotifyClosed();
    // GL objects go while their context still exists.
    overlay_.reset();
    renderer_.reset();
}

void DesktopHost::NotifyClosed() {
    if (closed_) return;
    closed_ = true;
    for (auto& h : closeHooks_)
        h();
}

bool DesktopHost::PollEvents() {
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        window_->OnEvent(e);
        for (auto& h : eventHooks_)
            h(e);
        overlay_->ProcessEvent(e);
        if (e.type == SDL_QUIT ||
            (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
            open = false;
        if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == kReadoutKey && !e.key.repeat)
            overlay_->Toggle();
    }
    return open;
}

bool DesktopHost::hidden() const {
    int w, h;
    window_->DrawableSize(w, h);
    return w <= 0 || h <= 0;
}

bool DesktopHost::DrawFrame(World& world, const std::string& shotPath, std::string* error) {
    int w, h;
    window_->DrawableSize(w, h);
    if (w <= 0 || h <= 0) {
        if (!shotPath.empty() && error)
            *error = shotPath + ": the window has no picture (minimised or 0 pixels)";
        return shotPath.empty();
    }
    auto start = std::chrono::steady_clock::now();
    list_.Collect(world, float(w) / float(h));
    renderer_->Draw(list_, w, h);
    times_.drawMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    times_.drawCalls = renderer_->stats().drawCalls;
    times_.instances = renderer_->stats().instances;
    glDisable(GL_DEPTH_TEST);
    for (auto& hook : overlayHooks_)
        hook(world, w, h);
    overlay_->Draw(world, times_);
    bool ok = true;
    if (!shotPath.empty()) ok = SaveBackBuffer(shotPath, w, h, error);
    window_->Swap();
    auto now = std::chrono::steady_clock::now();
    if (lastShown_.time_since_epoch().count()) {
        times_.frameMs = std::chrono::duration<double, std::milli>(now - lastShown_).count();
        times_.fps = times_.frameMs > 0 ? 1000.0 / times_.frameMs : 0;
        // The logo and the menus draw little: their frames have room to get the shaders
        // play needs ready, one a frame, so the first frame with lamps on does not stall.
        // Not the first frame, which should show at once.
        if (times_.instances <= kLightFrameObjects) renderer_->WarmUpOne();
    }
    lastShown_ = now;
    return ok;
}

}  // namespace kerb::desktop
