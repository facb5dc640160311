#pragma once
// The words of a scenario script line: blanks part them, and a word with a blank, a quote,
// a backslash or a `#` stands in double quotes, where \" and \\ hold a quote and a backslash.
// The script parser reads words this way and the tools that write scripts (the input
// recorder, the monkey's reports) write them this way.
#include <string>
#include <string_view>
#include <vector>

namespace kerb {

// Splits a line into words, telling which stood in quotes; false (with the reason) on an
// unclosed quote, a quote inside a bare word or a quoted word run into the next.
bool SplitScriptWords(std::string_view line, std::vector<std::string>& words,
                      std::vector<bool>& quoted, std::string& error);

// The word as a script writes it: bare when it reads back as itself, else quoted.
std::string QuoteScriptWord(std::string_view word);

}  // namespace kerb
