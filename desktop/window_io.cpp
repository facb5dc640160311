/*
 * Joins the host window to the engine: Attach sets up the HUD, the optional recording, sound and
 * input, then registers hooks through which the host drives everything else. Events go to the
 * input unless they resize the window or toggle the help, and each overlay call draws the HUD, the
 * focus and at most one panel. Close undoes the recording and the sound, and the destructor calls
 * it again, so the world must outlive this object.
 */
#include "desktop/window_io.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

#include "desktop/desktop_host.h"
#include "engine/core/world.h"

namespace kerb::desktop {

// Words gather in `piece` until the next one no longer fits; a piece longer than the indent is one
// that holds text. Blank lines and lines that fit pass through unchanged. With one unit per
// character and a maxWidth of 6, "  ab cdefgh" gives "  ab", "  cdef" and "  gh": the long word
// starts on a fresh line and is cut where the seventh character would fall.
std::vector<std::string> WrapLines(const std::vector<std::string>& lines, float maxWidth,
                                   const std::function<float(const std::string&)>& width) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || width(line) <= maxWidth) {
            out.push_back(line);
            continue;
        }
        const std::string indent = line.substr(0, start);
        std::string piece = indent;
        auto fits = [&](const std::string& s) { return width(s) <= maxWidth; };
        for (size_t at = start; at < line.size();) {
            size_t end = line.find(' ', at);
            if (end == std::string::npos) end = line.size();
            std::string word = line.substr(at, end - at);
            std::string joined = piece.size() > indent.size() ? piece + " " + word : piece + word;
            if (fits(joined)) {
                piece = joined;
            } else {
                if (piece.size() > indent.size()) out.push_back(piece);
                piece = indent;
                // A word wider than a line goes over as many lines as it needs.
                for (char c : word) {
                    // The size test puts at least one character on every piece, so even a maxWidth
                    // narrower than a character cannot produce lines of bare indent.
                    if (!fits(piece + c) && piece.size() > indent.size()) {
                        out.push_back(piece);
                        piece = indent;
                    }
                    piece += c;
                }
            }
            at = end + 1;
        }
        if (piece.size() > indent.size()) out.push_back(piece);
    }
    return out;
}

// input_ is built from pointer_, and members are initialised in the order they are declared, so
// pointer_ must stay declared before input_.
WindowIo::WindowIo(World& world)
    : world_(world), pointer_(world), input_(world, pointer_), audio_(world) {}

std::unique_ptr<WindowIo> WindowIo::Attach(DesktopHost& host, World& world,
                                           const WindowIoOptions& options, std::string* error) {
    std::unique_ptr<WindowIo> io(new WindowIo(world));
    std::string why;
    // The HUD is tried before the recording is opened, because opening with "w" empties an
    // existing file and a failed start should not cost the player one.
    if (!io->hud_.Init(why)) {
        if (error) *error = why;
        return nullptr;
    }
    if (!options.recordPath.empty()) {
        io->recordFile_ = std::fopen(options.recordPath.c_str(), "w");
        if (!io->recordFile_) {
            if (error)
                *error = fmt::format("--record: cannot write {}: {}", options.recordPath,
                                     std::strerror(errno));
            return nullptr;
        }
        io->recorder_ = std::make_unique<InputRecorder>(world, io->recordFile_);
        io->recorder_->Begin(options.recordHeader);
        io->input_.SetObserver(io->recorder_.get());
    }
    // Sound is a nicety: without a device the game plays on (Open warns once).
    io->audio_.Open();
    int w = 0, h = 0;
    SDL_GetWindowSize(host.window().handle(), &w, &h);
    io->input_.SetWindowSize(Vec2(float(w), float(h)));
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i)) {
            // Pads already plugged in are announced as if just connected; for this event SDL's
            // `which` is a device index, not an instance id.
            SDL_Event added{};
            added.type = SDL_CONTROLLERDEVICEADDED;
            added.cdevice.which = i;
            io->input_.Handle(added);
        }
    // The hooks keep this plain pointer. Moving the returned unique_ptr does not disturb it, but
    // the object must live for as long as the host may call them.
    WindowIo* self = io.get();
    host.AddEventHook([self](const SDL_Event& e) { self->OnEvent(e); });
    host.AddOverlayHook(
        [self](World& wd, int width, int height) { self->OnOverlay(wd, width, height); });
    host.AddCloseHook([self] { self->Close(); });
    return io;
}

WindowIo::~WindowIo() {
    Close();
}

// Runs from the close hook and again from the destructor, hence the null checks. The order
// matters: the input lets go of the recorder before it is destroyed, and the recorder finishes
// before the file it was given is closed.
void WindowIo::Close() {
    input_.SetObserver(nullptr);
    if (recorder_) recorder_->Finish();
    recorder_.reset();
    if (recordFile_) std::fclose(recordFile_);
    recordFile_ = nullptr;
    world_.audio().SetOutput(nullptr);
}

void WindowIo::OnEvent(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        input_.SetWindowSize(Vec2(float(e.window.data1), float(e.window.data2)));
        return;
    }
    // Auto-repeats are left out, or holding the key down would flicker the panel.
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == kHelpKey && !e.key.repeat) {
        help_ = !help_;
        return;
    }
    input_.Handle(e);
}

const std::vector<std::string>& WindowIo::HelpPanel() {
    // Two columns ("KEYS  what they do"), the keyboard and then the pad.
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> l;
        for (auto& h : KeyHelp())
            l.push_back(h.keys + "  " + h.does);
        l.push_back("");
        l.push_back("Game controller");
        for (auto& h : PadHelp())
            l.push_back(h.keys + "  " + h.does);
        return l;
    }();
    return lines;
}

void WindowIo::OnOverlay(World& world, int width, int height) {
    if (width <= 0 || height <= 0) return;
    Vec2 size{float(width), float(height)};
    hud_.Draw(world, size);
    // Each drawn frame, so that scripted play (which steps the world itself) has it too.
    input_.UpdateFocus();
    UiRect focus = input_.focus().shownRect();
    if (focus.Size().x > 0) hud_.DrawFocus(focus, size);
    if (!messages_.empty()) {
        // The panel's margins and padding take about 60 canvas pixels.
        float room = CanvasSize(size).x - 60;
        // Measures with the panel's own font and text size, so the wrapping matches what is drawn.
        auto measure = [this](const std::string& s) {
            return hud_.font().Width(s, HudRenderer::kPanelTextPx);
        };
        hud_.DrawPanel(WrapLines(messages_, room, measure), {1, 0.45f, 0.4f, 1}, size);
    } else if (help_)
        hud_.DrawPanel(HelpPanel(), {1, 1, 1, 1}, size);
}

}  // namespace kerb::desktop
