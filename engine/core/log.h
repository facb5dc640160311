#pragma once
// Diagnostic lines of the game. One process-wide sink; tests capture it and assert
// exact lines, the game prints it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kerb {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
  public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Every line is kept in memory (bounded) for `expect log` and tests; sinks see it too.
    static const std::vector<LogLine>& Lines();
    // Lines ever written; Lines() holds the latest of them (older ones are dropped past a bound).
    static uint64_t Total();
    static void Clear();
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    // When on, lines also go to stderr (the game's default; tests turn it off).
    static void SetEcho(bool on);
    static bool Echo();
};

const char* ToString(LogLevel level);

}  // namespace kerb
