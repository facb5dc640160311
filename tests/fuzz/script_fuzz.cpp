// Scenario scripts from untrusted bytes: parsed into commands or refused with a line and a
// message, never a crash or a hang; what parses keeps the parser's own promises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/script.h"
#include "engine/core/script_words.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    kerb::app::Script script;
    auto err = kerb::app::ParseScript(text, "input.kerb", script);
    if (err) {
        if (err->line < 1 || err->message.empty()) __builtin_trap();
        return 0;
    }
    int last = 0;
    for (const auto& c : script.commands) {
        // Lines ascend, every command has its verb, and the words agree with their flags.
        if (c.line <= last || c.args.empty() || c.args.size() != c.quoted.size() || c.text.empty())
            __builtin_trap();
        last = c.line;
    }
    // Splitting a whole input as one line never runs past it either.
    std::vector<std::string> words;
    std::vector<bool> quoted;
    std::string error;
    if (kerb::SplitScriptWords(text.substr(0, 4096), words, quoted, error) &&
        words.size() != quoted.size())
        __builtin_trap();
    return 0;
}
