/*
 * Keeps the lines, sinks and echo flag in one process-wide state; Write stores a line, prints it
 * if echo is on, then passes it to the sinks.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <map>

namespace kerb {
namespace {
struct LogState {
    std::vector<LogLine> lines;
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    uint64_t total = 0;
    bool echo = true;
};
LogState& State() {
    static LogState s;
    return s;
}
constexpr size_t kMaxKept = 100000;
}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    // Dropping half at once keeps the costly erase rare: at 100000 lines the oldest 50000 go, and
    // 50000 more writes fit before the next.
    if (s.lines.size() >= kMaxKept) s.lines.erase(s.lines.begin(), s.lines.begin() + kMaxKept / 2);
    s.lines.push_back({level, std::string(text)});
    ++s.total;
    if (s.echo) std::fprintf(stderr, "[%s] %.*s\n", ToString(level), int(text.size()), text.data());
    // Copy so that a sink may add or remove sinks.
    auto sinks = s.sinks;
    // Sinks run in the order they were added; one removed by an earlier sink still gets this line.
    for (auto& [id, sink] : sinks)
        sink(level, text);
}

const std::vector<LogLine>& Log::Lines() {
    return State().lines;
}
void Log::Clear() {
    // The total stays, so it goes on counting across clears.
    State().lines.clear();
}
uint64_t Log::Total() {
    return State().total;
}
int Log::AddSink(Sink sink) {
    auto& s = State();
    s.sinks[s.nextId] = std::move(sink);
    return s.nextId++;
}
void Log::RemoveSink(int id) {
    State().sinks.erase(id);
}
bool Log::Echo() {
    return State().echo;
}

void Log::SetEcho(bool on) {
    State().echo = on;
}

}  // namespace kerb
