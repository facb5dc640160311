#include "desktop/input_recorder.h"

#include <fmt/format.h>

#include "engine/core/scene_object.h"
#include "engine/core/script_words.h"
#include "engine/core/world.h"

namespace kerb::desktop {

namespace {
// Seconds that name a whole number of 1/60 s frames when read back.
std::string Seconds(uint64_t frames) {
    return fmt::format("{:.4f}", double(frames) / 60.0);
}
}  // namespace

void InputRecorder::Begin(const std::string& header) {
    std::fprintf(out_, "%s", header.c_str());
    std::fflush(out_);
    last_ = world_.frame();
}

void InputRecorder::Flush() {
    uint64_t now = world_.frame();
    if (now > last_) std::fprintf(out_, "frames %llu\n", (unsigned long long)(now - last_));
    last_ = now;
}

void InputRecorder::Line(const std::string& line) {
    if (open()) {
        waiting_.push_back(line);
        return;
    }
    Flush();
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
}

void InputRecorder::Close(const std::string& line, uint64_t began) {
    // The command runs the frames from its start; the script had reached that start.
    if (began > last_) std::fprintf(out_, "frames %llu\n", (unsigned long long)(began - last_));
    std::fprintf(out_, "%s\n", line.c_str());
    last_ = std::max(last_, world_.frame());
    if (!open()) {
        for (auto& w : waiting_)
            std::fprintf(out_, "%s\n", w.c_str());
        waiting_.clear();
    }
    std::fflush(out_);
}

void InputRecorder::Finish() {
    for (auto& [name, frame] : std::map(held_))
        KeyUp(name);
    Flush();
    std::fflush(out_);
}

void InputRecorder::Key(const std::string& name) {
    Line("key " + QuoteScriptWord(name));
}

void InputRecorder::KeyDown(const std::string& name) {
    if (held_.count(name)) return;
    if (!open()) Flush();
    held_[name] = world_.frame();
}

void InputRecorder::KeyUp(const std::string& name) {
    auto it = held_.find(name);
    if (it == held_.end()) return;
    uint64_t began = it->second;
    held_.erase(it);
    Close(fmt::format("hold {} {}", QuoteScriptWord(name), Seconds(world_.frame() - began)), began);
}

void InputRecorder::Axis(const std::string& name, float value) {
    Line(fmt::format("axis {} {}", QuoteScriptWord(name), value));
}

void InputRecorder::Click(SceneObject& button) {
    Line("click " + QuoteScriptWord(button.Path()));
}

void InputRecorder::Toggle(SceneObject& toggle, bool on) {
    Line(fmt::format("toggle {} {}", QuoteScriptWord(toggle.Path()), on ? "on" : "off"));
}

void InputRecorder::Press() {
    if (!open()) Flush();
    pressed_ = true;
    pressFrame_ = world_.frame();
}

void InputRecorder::Drag(SceneObject* target, Vec2 delta, uint64_t frames) {
    // A scripted drag is a press frame, its moving frames and a release frame: the frames
    // between press and release, less one, move, and the frame after the release is its own.
    uint64_t began = world_.frame() - frames;
    uint64_t moving = frames > 1 ? frames - 1 : 1;
    Close(fmt::format("drag {} {} {} {}", target ? QuoteScriptWord(target->Path()) : "screen",
                      delta.x, delta.y, Seconds(moving)),
          began);
    last_ = world_.frame() + 1;
}

}  // namespace kerb::desktop
