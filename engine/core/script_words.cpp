/*
 * Splits a line into words in one left-to-right pass, and writes a single word so that the same
 * pass reads it back unchanged. Both directions share the blanks and the two escapes, so a change
 * to either must be made on both sides.
 */
#include "engine/core/script_words.h"

namespace kerb {

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}
}  // namespace

bool SplitScriptWords(std::string_view line, std::vector<std::string>& words,
                      std::vector<bool>& quoted, std::string& error) {
    // After a failure the words before the bad one remain here; `error` is written only on
    // failure.
    words.clear();
    quoted.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size()) break;
        std::string w;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // Any other backslash is kept as it stands: "a\"b" reads as a"b, while "a\b" keeps
                // all three characters.
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    w += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    w += c;
                }
            }
            if (!closed) {
                error = "unclosed quote";
                return false;
            }
            if (i < line.size() && !IsBlank(line[i])) {
                error = "a quoted value must be followed by a space";
                return false;
            }
            // An empty pair of quotes still adds a word, which a bare word can never be.
            words.push_back(std::move(w));
            quoted.push_back(true);
        } else {
            while (i < line.size() && !IsBlank(line[i])) {
                if (line[i] == '"') {
                    error = "a quote inside a word";
                    return false;
                }
                w += line[i++];
            }
            words.push_back(std::move(w));
            quoted.push_back(false);
        }
    }
    return true;
}

std::string QuoteScriptWord(std::string_view word) {
    // `#` too: a bare word starting with it would read as a comment at the start of a line.
    if (!word.empty() && word.find_first_of(" \t\r\"\\#") == std::string_view::npos)
        return std::string(word);
    // An empty word also comes here, since written bare it would vanish between blanks.
    std::string q = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

}  // namespace kerb
