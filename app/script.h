#pragma once
// Scenario scripts: one command a line, `#` starts a comment line, values with spaces
// stand in double quotes. The whole script is parsed before anything runs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerb::app {

enum class Cmd {
    Run,           // run SECONDS
    Frames,        // frames N
    Click,         // click PATH
    Toggle,        // toggle PATH on|off
    Key,           // key NAME
    Place,         // place PATH at TARGET
    Call,          // call PATH TYPE.OPERATION [VALUE]
    Ads,           // ads ready|none|alternate
    Shot,          // shot FILE.png
    ExpectScene,   // expect scene NAME
    ExpectActive,  // expect active PATH on|off
    ExpectText,    // expect text PATH "TEXT"
    ExpectStore,   // expect store KEY VALUE | absent
    ExpectTimescale,
    ExpectInvariants,  // expect invariants
    ExpectLog,         // expect log "LINE"
    ExpectField,       // expect field PATH TYPE.FIELD VALUE
    Hold,              // hold KEY SECONDS
    Axis,              // axis NAME VALUE
    Drag,              // drag PATH DX DY SECONDS
    ExpectNear,        // expect near PATH TARGET DISTANCE
    ExpectPosition,    // expect position PATH X Y Z TOLERANCE
    ExpectSpeed,       // expect speed PATH MIN MAX
    ExpectPlaying,     // expect playing PATH CLIP
    ExpectSound,       // expect sound paused|running
};

struct Command {
    Cmd cmd;
    int line = 0;
    std::vector<std::string> args;  // unquoted words
    std::vector<bool> quoted;       // which args stood in quotes
    double number = 0;              // run / frames / timescale / hold / axis / drag seconds
    std::vector<double> numbers;    // drag DX DY, near, position, speed
    bool flag = false;              // on / off
    std::string text;               // the line as written
};

struct ParseError {
    int line = 0;
    std::string message;
};

struct Script {
    std::string file;
    std::vector<Command> commands;
};

// Parses a whole script; on failure the first error (with its line) is returned. A UTF-8
// byte-order mark at the start is skipped; a script without a single command is refused.
std::optional<ParseError> ParseScript(std::string_view text, const std::string& file, Script& out);

// Scripts larger than this are refused unread (the parser's own limits allow no more).
inline constexpr size_t kMaxScriptBytes = size_t(16) << 20;

// Reads a script file: regular files only, at most kMaxScriptBytes. On failure returns the
// reason ("not a regular file", ...), and `out` is left empty.
std::optional<std::string> ReadScriptFile(const std::string& path, std::string& out);

}  // namespace kerb::app
