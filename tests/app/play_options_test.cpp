// The options shared by the play-like commands: what is accepted and what is refused.
#include "app/play_options.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

namespace kerb::test {
namespace {

// What one command line gave. A refused line leaves ok false and the reason in error, and the
// other fields may then be partly filled.
struct Parsed {
    bool ok = false;
    std::string error;
    app::PlayOptions play;
    std::string scenes;
    std::string script;
};

// Parses the words as if typed after the program's name. argv points into the strings of words, so
// the program's name goes in first: a later insert could move the strings and leave the pointers
// dangling.
Parsed ParseLine(std::vector<std::string> words) {
    words.insert(words.begin(), "kerb");
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    Parsed r;
    CLI::App cli;
    // The scenes option belongs to the program and the rest to the play command, as in the real
    // command line's two levels.
    app::AddScenesOption(cli, r.scenes);
    auto* play = cli.add_subcommand("play");
    play->add_option("script", r.script);
    app::AddPlayOptions(*play, r.play);
    // CLI11 reports a refused line by throwing, so ok is set only when parse returns.
    try {
        cli.parse(app::CommandLineArgs(int(argv.size()), argv.data()));
        r.ok = true;
    } catch (const CLI::ParseError& e) {
        r.error = e.what();
    }
    return r;
}

TEST(PlayOptions, RefusesBadValues) {
    // 18446744073709551616 is 2^64, one more than a 64-bit seed can hold; the largest that fits is
    // read in the next test. The line with both --save and --memory has two good options that
    // exclude each other.
    const std::vector<std::vector<std::string>> bad = {
        {"play", "--seed", "-1"},
        {"play", "--seed", "18446744073709551616"},
        {"play", "--seed", "12x"},
        {"play", "--seed", ""},
        {"play", "--save", ""},
        {"play", "--start", ""},
        {"play", "--ads", "sometimes"},
        {"play", "--trace=scene,weather"},
        {"play", "--save", "a.db", "--memory"},
        {"--scenes", "", "play"},
    };
    for (auto& words : bad) {
        Parsed r = ParseLine(words);
        EXPECT_FALSE(r.ok) << fmt::format("{}", fmt::join(words, " "));
    }
}

TEST(PlayOptions, ReadsGoodValues) {
    Parsed r = ParseLine({"play", "s.kerb", "--seed", "18446744073709551615", "--save", "x.db",
                          "--start", "City", "--ads", "none", "--scenes", "dir"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.play.seed, 18446744073709551615ull);
    EXPECT_EQ(r.play.save, "x.db");
    EXPECT_EQ(r.play.start, "City");
    EXPECT_EQ(r.play.ads, "none");
    EXPECT_EQ(r.scenes, "dir");  // after the command, as before it
    EXPECT_EQ(r.script, "s.kerb");
    EXPECT_TRUE(r.play.trace.empty());
}

// A bare --trace means "all". The word after it is taken as its value when it is a list of
// categories, and otherwise stays the script: "--trace s.kerb" gives trace "all" and script
// "s.kerb". With "=", the value is bound to the option, so "--trace=script s.kerb" fills both.
TEST(PlayOptions, TraceTakesAListOnlyWhenItIsOne) {
    struct Case {
        std::vector<std::string> words;
        const char* trace;
        const char* script;
    };
    const Case cases[] = {
        {{"play", "--trace"}, "all", ""},
        {{"play", "--trace", "s.kerb"}, "all", "s.kerb"},
        {{"play", "--trace", "scene,click,text,store"}, "scene,click,text,store", ""},
        {{"play", "s.kerb", "--trace", "store"}, "store", "s.kerb"},
        {{"play", "--trace=script", "s.kerb"}, "script", "s.kerb"},
    };
    for (auto& c : cases) {
        Parsed r = ParseLine(c.words);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.play.trace, c.trace) << fmt::format("{}", fmt::join(c.words, " "));
        EXPECT_EQ(r.script, c.script);
    }
}

}  // namespace
}  // namespace kerb::test
