/*
 * Turns the command line of a command that plays the game into PlayOptions, and those into
 * GameOptions. CommandLineArgs comes first and rewrites --trace; CLI11 then parses the result into
 * the variables bound by AddScenesOption and AddPlayOptions, which must outlive the parse. One
 * list, TraceCategories, stands behind the help text, the check of --trace and the choice whether
 * the word after --trace is its value.
 */
#include "app/play_options.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>

namespace kerb::app {

namespace {

// Stops at the first word that is neither a category nor "all" and hands it out through unknown.
// Empty text is refused without setting unknown.
bool IsTraceList(const std::string& text, std::string* unknown = nullptr) {
    if (text.empty()) return false;
    const auto& known = TraceCategories();
    size_t pos = 0;
    // The test is <= so that the empty word after a trailing comma is still looked at: for
    // "scene," pos reaches 6, the size, and "" is refused. With no comma left, pos becomes size +
    // 1 and the loop ends.
    while (pos <= text.size()) {
        size_t comma = std::min(text.find(',', pos), text.size());
        std::string word = text.substr(pos, comma - pos);
        if (word != "all" && std::find(known.begin(), known.end(), word) == known.end()) {
            if (unknown) *unknown = word;
            return false;
        }
        pos = comma + 1;
    }
    return true;
}

}  // namespace

const std::vector<std::string>& TraceCategories() {
    static const std::vector<std::string> categories = {
        "scene", "on",   "off",  "click", "text",    "store", "timescale",
        "sound", "play", "link", "log",   "warning", "error", "script"};
    return categories;
}

bool ParseSeed(const std::string& text, uint64_t& seed, std::string& error) {
    bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                               [](char c) { return c >= '0' && c <= '9'; });
    uint64_t v = 0;
    if (digits) {
        // from_chars reports a value past the range as an error, so 18446744073709551616 is
        // refused instead of wrapping to 0; seed then keeps its old value.
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        digits = ec == std::errc() && p == text.data() + text.size();
    }
    if (!digits) {
        error = fmt::format("\"{}\" is not a whole number from 0 to 18446744073709551615", text);
        return false;
    }
    seed = v;
    return true;
}

void AddScenesOption(CLI::App& root, std::string& scenes) {
    // Subcommands copy this setting from their parent when they are added, so this has to run
    // before the first add_subcommand.
    root.fallthrough();
    root.add_option("--scenes", scenes,
                    "folder of the scene files and assets.json (default: the shipped scenes); "
                    "may stand before or after the command")
        ->check([](const std::string& s) {
            return s.empty() ? std::string("the scenes folder must not be empty") : std::string();
        });
}

void AddPlayOptions(CLI::App& cmd, PlayOptions& o) {
    auto nonEmpty = [](const char* what) {
        return [what](const std::string& s) {
            return s.empty() ? fmt::format("{} must not be empty", what) : std::string();
        };
    };
    auto* save =
        cmd.add_option("--save", o.save,
                       "save file (SQLite; default: kerb/save.db in the user's data folder)")
            ->check(nonEmpty("the save file name"));
    cmd.add_flag("--memory", o.memory, "keep the save in memory only; nothing is written")
        ->excludes(save);
    cmd.add_option("--start", o.start, "first scene (default: the logo)")
        ->check(nonEmpty("the scene name"));
    cmd.add_option("--trace", o.trace,
                   "print every event with its game time; --trace LIST (or --trace=LIST) prints "
                   "only those categories, e.g. scene,click,text,store (categories: " +
                       fmt::format("{}", fmt::join(TraceCategories(), ",")) + ")")
        ->type_name("[LIST]")
        ->check([](const std::string& s) {
            std::string unknown;
            if (IsTraceList(s, &unknown)) return std::string();
            return fmt::format("unknown trace category \"{}\" (known: all,{})", unknown,
                               fmt::join(TraceCategories(), ","));
        });
    // Read as text through ParseSeed; the ValidationError makes a bad seed fail the parse just as
    // a failed check does.
    cmd.add_option_function<std::string>(
           "--seed",
           [&o](const std::string& s) {
               std::string error;
               if (!ParseSeed(s, o.seed, error)) throw CLI::ValidationError("--seed", error);
           },
           "random seed, 0 to 18446744073709551615 (default 1)")
        ->type_name("N");
    cmd.add_option("--ads", o.ads, "what the advertising SDK has ready (default ready)")
        ->check(CLI::IsMember({"ready", "none", "alternate"}));
}

std::vector<std::string> CommandLineArgs(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--trace") {
            // The next word is consumed only when all of it is a category list. A script file
            // named "scene" is therefore taken as the list, while "./scene" is not.
            if (i + 1 < argc && IsTraceList(argv[i + 1]))
                a += std::string("=") + argv[++i];
            else
                a += "=all";
        }
        args.push_back(std::move(a));
    }
    std::reverse(args.begin(), args.end());
    return args;
}

// start and trace are not carried over; the caller has to apply them itself.
GameOptions ToGameOptions(const PlayOptions& o) {
    GameOptions g;
    g.scenesDir = o.scenes;
    g.savePath = o.save;
    g.memory = o.memory;
    g.seed = o.seed;
    g.adsMode = o.ads;
    return g;
}

}  // namespace kerb::app
