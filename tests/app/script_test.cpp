// The scenario language: what parses, what is refused with which line, and how paths resolve.
#include "app/script.h"

#include <filesystem>
#include <fstream>

#include "app/runner.h"
#include "engine/ui/widgets.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

TEST(ScriptParse, EveryCommandParses) {
    const char* text = R"(# comment
  # indented comment

run 1.5
frames 10
click HUD/Brief/BtnOk
toggle Controls/Wheel on
key Escape
place #Player at Points/Item1
call @MissionsController MissionsController.OnBtnBriefOk
call Hub GameController.AddMoney 250
ads alternate
expect scene City
expect active HUD/WinGui off
expect text HUD/Money "$ 1 500"
expect store money 1500
expect store Money absent
expect timescale 1e-9
expect log "GameObject StartPoint not found. This is NO GOOD !"
expect field Hub Timer.timeLeft 60
)";
    app::Script s;
    auto err = app::ParseScript(text, "t.kerb", s);
    ASSERT_FALSE(err) << err->message;
    ASSERT_EQ(s.commands.size(), 17u);
    EXPECT_EQ(s.commands[0].line, 4);
    EXPECT_DOUBLE_EQ(s.commands[0].number, 1.5);
    EXPECT_EQ(s.commands[11].args[3], "$ 1 500");
    EXPECT_TRUE(s.commands[11].quoted[3]);
    EXPECT_EQ(s.commands[15].args[2], "GameObject StartPoint not found. This is NO GOOD !");
}

TEST(ScriptParse, MalformedLinesNameTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"run 1\njump 3", 2, "unknown command \"jump\""},
        {"run fast", 1, "run: \"fast\" is not a number of seconds from 0 to 86400"},
        {"run -1", 1, "run: \"-1\" is not a number of seconds from 0 to 86400"},
        {"frames 2.5", 1, "frames: \"2.5\" is not a whole number of frames"},
        {"toggle A maybe", 1, "toggle: the state is on or off"},
        {"place A B", 1, "usage: place PATH at TARGET"},
        {"call A Op", 1, "call: \"Op\" is not TYPE.OPERATION"},
        {"ads sometimes", 1, "ads: the mode is ready, none or alternate"},
        {"expect text A \"open", 1, "unclosed quote"},
        {"expect weather sunny", 1,
         "unknown expectation \"weather\" (scene, active, text, store, timescale, log, field)"},
        {"expect active A", 1, "usage: expect active PATH on|off"},
        {"click", 1, "usage: click PATH"},
        {"click a\"b", 1, "a quote inside a word"},
        {"", 1, "the script has no commands"},
        {"# only a comment\n\n", 3, "the script has no commands"},
    };
    for (auto& c : cases) {
        app::Script s;
        auto err = app::ParseScript(c.text, "t.kerb", s);
        ASSERT_TRUE(err) << c.text;
        EXPECT_EQ(err->line, c.line) << c.text;
        EXPECT_EQ(err->message, c.message) << c.text;
    }
}

TEST(ScriptParse, QuotesMayHoldEscapes) {
    std::vector<std::string> w;
    std::vector<bool> q;
    std::string e;
    ASSERT_TRUE(app::SplitWords(R"(expect text A "say \"hi\" \\ now")", w, q, e));
    EXPECT_EQ(w[3], "say \"hi\" \\ now");
}

TEST(ScriptParse, AByteOrderMarkIsSkipped) {
    app::Script s;
    auto err = app::ParseScript("\xEF\xBB\xBFrun 1\n", "t.kerb", s);
    ASSERT_FALSE(err) << err->message;
    EXPECT_EQ(s.commands.at(0).cmd, app::Cmd::Run);
}

TEST(ScriptFile, OnlyRegularFilesOfBoundedSizeAreRead) {
    std::string dir = testing::TempDir() + "kerb-script-files";
    std::filesystem::create_directories(dir);
    std::string big = dir + "/big.kerb";
    {
        std::ofstream(big) << "run 1\n";
        std::filesystem::resize_file(big, app::kMaxScriptBytes + 1);
    }
    std::string ok = dir + "/ok.kerb";
    std::ofstream(ok) << "run 1\n";
    struct Case {
        std::string path;
        const char* error;  // nullptr: read
    };
    const Case cases[] = {
        {ok, nullptr},
        {dir, "the script is a folder, not a file"},
        {"/dev/null", "the script is not a regular file"},
        {big, "the script is larger than 16 MiB"},
        {dir + "/missing.kerb", "cannot read the script (No such file or directory)"},
    };
    for (auto& c : cases) {
        std::string text;
        auto err = app::ReadScriptFile(c.path, text);
        if (!c.error) {
            EXPECT_FALSE(err) << *err;
            EXPECT_EQ(text, "run 1\n");
        } else {
            ASSERT_TRUE(err) << c.path;
            EXPECT_EQ(*err, c.error);
            EXPECT_TRUE(text.empty());
        }
    }
    std::filesystem::remove_all(dir);
}

using ScriptRun = TestWorld;

TEST_F(ScriptRun, PathsByNameTagAndType) {
    auto* hud = Create("HUD");
    auto* win = Create("Win", hud);
    win->AddComponent<Text>()->SetText("+250");
    win->SetActive(false);
    auto* car = Create("Car");
    car->SetTag("Player");
    Create("Wheel", car);
    app::Script s;
    app::Runner r(world, s, stderr);
    EXPECT_EQ(r.Resolve("HUD/Win"), win);  // switched off objects are found by path
    EXPECT_EQ(r.Resolve("#Player"), car);
    EXPECT_EQ(r.Resolve("#Player/Wheel"), car->Find("Wheel"));
    EXPECT_EQ(r.Resolve("@Text"), nullptr);  // only active objects by type
    win->SetActive(true);
    EXPECT_EQ(r.Resolve("@Text"), win);
    EXPECT_EQ(r.Resolve("@NoSuchType"), nullptr);
}

TEST_F(ScriptRun, FailedExpectationStopsWithItsLine) {
    auto* t = Create("Label");
    t->AddComponent<Text>()->SetText("0 /5");
    app::Script s;
    ASSERT_FALSE(app::ParseScript("expect text Label \"0 /5\"\nexpect text Label \"1 /5\"\nrun 100",
                                  "t.kerb", s));
    std::FILE* err = std::tmpfile();
    app::Runner r(world, s, err);
    EXPECT_EQ(r.Run(), 1);
    EXPECT_EQ(r.framesRun(), 0u);  // stopped before the run
    std::rewind(err);
    char buf[256] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, err), nullptr);
    EXPECT_STREQ(buf, "t.kerb:2: expected text \"1 /5\", got \"0 /5\"\n");
    std::fclose(err);
}

TEST_F(ScriptRun, CallsTakeAValueExactlyWhenTheOperationDoes) {
    auto* o = Create("Panel");
    o->AddComponent<Button>();
    o->AddComponent<Text>();
    struct Case {
        const char* line;
        const char* error;  // nullptr: the call runs
    };
    const Case cases[] = {
        {"call Panel Button.Click", nullptr},
        {"call Panel Button.Click 5", "t.kerb:1: Button.Click takes no value\n"},
        {"call Panel Text.SetText \"hi\"", nullptr},
        {"call Panel Text.SetText", "t.kerb:1: call Text.SetText failed (see the log)\n"},
    };
    for (auto& c : cases) {
        app::Script s;
        ASSERT_FALSE(app::ParseScript(c.line, "t.kerb", s)) << c.line;
        std::FILE* err = std::tmpfile();
        app::Runner r(world, s, err);
        EXPECT_EQ(r.Run(), c.error ? 1 : 0) << c.line;
        std::rewind(err);
        char buf[256] = {};
        bool any = std::fgets(buf, sizeof buf, err) != nullptr;
        EXPECT_EQ(any ? std::string(buf) : std::string(), c.error ? c.error : "") << c.line;
        std::fclose(err);
    }
    EXPECT_EQ(o->GetComponent<Text>()->text(), "hi");
}

}  // namespace
}  // namespace kerb::test
