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
    Hold,          // hold KEY SECONDS
    Axis,          // axis NAME VALUE
    Drag,          // drag PATH|- DX DY SECONDS
    Place,         // place PATH at TARGET
    Call,          // call PATH TYPE.OPERATION [VALUE]
    Ads,           // ads ready|none|alternate
    Shot,          // shot FILE.png
    ExpectScene,   // expect scene NAME
    ExpectActive,  // expect active PATH on|off
    ExpectText,    // expect text PATH "TEXT"
    ExpectStore,   // expect store KEY VALUE | absent
    ExpectTimescale,
    ExpectLog,    // expect log "LINE"
    ExpectField,  // expect field PATH TYPE.FIELD VALUE
};

struct Command {
    Cmd cmd;
    int line = 0;
    std::vector<std::string> args;  // unquoted words
    std::vector<bool> quoted;       // which args stood in quotes
    double number = 0;              // run / frames / timescale / hold / axis / drag seconds
    double dx = 0, dy = 0;          // drag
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

// Splits a line into words; quotes group and may hold \" and \\. False on an open quote.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::vector<bool>& quoted,
                std::string& error);

// Parses a whole script; on failure the first error (with its line) is returned.
std::optional<ParseError> ParseScript(std::string_view text, const std::string& file, Script& out);

}  // namespace kerb::app
