// The scenario language: what parses, what is refused with which line, and how paths resolve.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/runner.h"
#include "app/script.h"
#include "engine/audio/audio.h"
#include "engine/core/script_words.h"
#include "engine/core/type_registry.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "tests/support/test_world.h"

namespace kerb {

// Count what the input shows the logic, frame by frame.
struct KeyWatch : Component {
    // Grows by one for each update that sees the key down, as GetKey's true adds 1.
    int held = 0;
    void OnUpdate() override { held += world().input().GetKey("Up"); }
    KERB_DECLARE(KeyWatch)
};
struct TouchWatch : Component {
    // Sum of the touches' steps over all updates, which for a single finger is its whole path from
    // start to end.
    Vec2 moved{0};
    void OnUpdate() override {
        for (auto& t : world().input().touches())
            moved += t.deltaPosition;
    }
    KERB_DECLARE(TouchWatch)
};

namespace test {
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
    // Two comment lines and a blank one give no command, which leaves nine actions and eight
    // expectations.
    ASSERT_EQ(s.commands.size(), 17u);
    EXPECT_EQ(s.commands[0].line, 4);
    EXPECT_DOUBLE_EQ(s.commands[0].number, 1.5);
    // args[0] is the command word itself, so for "expect text HUD/Money ..." the wanted text is
    // args[3]. quoted runs parallel to args and tells a quoted word from a bare one.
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
         "unknown expectation \"weather\" (scene, active, text, store, timescale, log, field, "
         "near, position, speed, playing, sound)"},
        {"hold Up", 1, "usage: hold KEY SECONDS"},
        {"hold Up -2", 1, "hold: \"-2\" is not a number of seconds from 0 to 86400"},
        {"axis Vertical 1.5", 1, "axis: \"1.5\" is not a number from -1 to 1"},
        {"drag Wheel 10 up 1", 1, "drag: \"up\" is not a number"},
        {"drag Wheel 10 0 0", 1, "drag: \"0\" is not a number of seconds above 0 up to 86400"},
        {"expect near #Player Point0", 1, "usage: expect near PATH TARGET DISTANCE"},
        {"expect near #Player Point0 -1", 1, "expect near: the distance is 0 or more"},
        {"expect position A 1 2 nan 0.5", 1, "expect position: \"nan\" is not a number"},
        {"expect speed A 5 2", 1, "expect speed: MIN is above MAX"},
        {"expect sound loud", 1, "expect sound: the state is paused or running"},
        {"expect sound", 1, "usage: expect sound paused|running"},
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
    ASSERT_TRUE(SplitScriptWords(R"(expect text A "say \"hi\" \\ now")", w, q, e));
    EXPECT_EQ(w[3], "say \"hi\" \\ now");
}

// What the recorder and the monkey write reads back as the same word, bare when it can be.
TEST(ScriptParse, QuotedWordsReadBackAsWritten) {
    struct Case {
        const char* word;
        const char* written;
    };
    // A space or an empty word would be lost without quotes. Quotes and backslashes also get a
    // backslash before them, while a tab or carriage return goes between the quotes as it is.
    for (Case c : {Case{"Canvas/BtnOk", "Canvas/BtnOk"},
                   Case{"Canvas/Brief/Btn Ok", "\"Canvas/Brief/Btn Ok\""},
                   Case{"say \"hi\"", "\"say \\\"hi\\\"\""}, Case{"a\\b", "\"a\\\\b\""},
                   Case{"#Player", "\"#Player\""}, Case{"tab\there", "\"tab\there\""},
                   Case{"cr\r", "\"cr\r\""}, Case{"", "\"\""}}) {
        std::string written = QuoteScriptWord(c.word);
        EXPECT_EQ(written, c.written);
        std::vector<std::string> w;
        std::vector<bool> q;
        std::string e;
        // The word stands between two others, so one that splits in two, vanishes or swallows its
        // neighbour changes the count of three.
        ASSERT_TRUE(SplitScriptWords("click " + written + " on", w, q, e)) << written << ": " << e;
        ASSERT_EQ(w.size(), 3u) << written;
        EXPECT_EQ(w[1], c.word);
        // The splitter must call a word quoted exactly when the writer had to change it.
        EXPECT_EQ(q[1], written != c.word);
    }
}

TEST(ScriptParse, AByteOrderMarkIsSkipped) {
    app::Script s;
    // The three bytes are the UTF-8 byte order mark. Left in place they would become part of the
    // first word, and "run" would not be recognised.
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
        // Growing the file to one byte past the limit tests the bound without writing the data.
        // The stream above is a temporary, closed at the end of its statement, so the size set
        // here is final.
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
        // The returned value is the error, so an empty one means the file was read. On a refusal
        // the text must stay empty.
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
    // The runner gets an empty script, since Resolve needs just the world and not a run.
    app::Runner r(world, s, stderr);
    EXPECT_EQ(r.Resolve("HUD/Win"), win);  // switched off objects are found by path
    EXPECT_EQ(r.Resolve("#Player"), car);
    EXPECT_EQ(r.Resolve("#Player/Wheel"), car->Find("Wheel"));
    EXPECT_EQ(r.Resolve("@Text"), nullptr);  // only active objects by type
    // The same object that "@Text" missed a moment ago is found once it is active, so the earlier
    // miss was due to its being off and not to the type.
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
    // The runner writes its failure to this temporary file, which must be rewound before it can be
    // read back. The message starts with the script's name and line, as given to the parser.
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
    // A value where none is taken is refused with its own message, while a missing one makes the
    // call itself fail.
    const Case cases[] = {
        {"call Panel Button.Click", nullptr},
        {"call Panel Button.Click 5", "t.kerb:1: Button.Click takes no value\n"},
        {"call Panel Text.SetText \"hi\"", nullptr},
        {"call Panel Text.SetText", "t.kerb:1: call Text.SetText failed (see the log)\n"},
    };
    // The cases share one Panel, so the order counts: the third sets the text to "hi" and the
    // fourth, which fails, must leave it so. That is checked after the loop.
    for (auto& c : cases) {
        app::Script s;
        ASSERT_FALSE(app::ParseScript(c.line, "t.kerb", s)) << c.line;
        std::FILE* err = std::tmpfile();
        app::Runner r(world, s, err);
        EXPECT_EQ(r.Run(), c.error ? 1 : 0) << c.line;
        std::rewind(err);
        char buf[256] = {};
        // A passing call writes nothing, so fgets returns null and the comparison is with an empty
        // string.
        bool any = std::fgets(buf, sizeof buf, err) != nullptr;
        EXPECT_EQ(any ? std::string(buf) : std::string(), c.error ? c.error : "") << c.line;
        std::fclose(err);
    }
    EXPECT_EQ(o->GetComponent<Text>()->text(), "hi");
}

// A component with a field of each kind that a script can compare here (whole number, fraction,
// switch and text) and two operations whose effects show outside it, in the log and in the time
// scale.
struct Gauge : Component {
    int laps = 3;
    float speed = 12.5f;
    bool lit = true;
    std::string label = "Gold";
    void Say() { Log::Info("said"); }
    void Freeze() { world().SetTimeScale(0); }
    KERB_DECLARE(Gauge, KERB_FIELDS(laps, speed, lit, label), KERB_OPS(Say, Freeze))
};
// Registers the types while the program starts, before a test asks for them by name. Nothing reads
// the variable; it exists for the call that sets it.
[[maybe_unused]] const bool kLocalTypes = RegisterTypes<KeyWatch, TouchWatch, Gauge>();

// Every kind of expectation, each written once as it holds and then once as it does not:
// the true line passes, the false one stops the script with its line and what it found.
TEST_F(ScriptRun, EveryExpectationFailsWhenItDoesNotHold) {
    struct Case {
        const char* script;
        const char* error;  // the whole first line written, without the file name
    };
    // Several pairs sit close together on purpose. "sai" is part of the logged "said", so a log
    // line must match whole. 1e-9 and 0 must be told apart in both directions, and a missing key
    // is neither 0 nor empty but "no such key".
    const Case cases[] = {
        {"expect scene Town\nexpect scene City", "2: expected scene City, got Town"},
        {"expect active HUD on\nexpect active HUD off", "2: expected HUD off, got on"},
        {"expect active HUD/Win off\nexpect active HUD/Win on", "2: expected HUD/Win on, got off"},
        {"expect text HUD/Money \"$ 1500\"\nexpect text HUD/Money \"$ 1501\"",
         "2: expected text \"$ 1501\", got \"$ 1500\""},
        {"expect store money 1500\nexpect store money 1501", "2: expected money = 1501, got 1500"},
        {"expect store money 1500\nexpect store money 0", "2: expected money = 0, got 1500"},
        {"expect store volume 0.5\nexpect store volume 0.25", "2: expected volume = 0.25, got 0.5"},
        {"expect store playerLevel City\nexpect store playerLevel Garage",
         "2: expected playerLevel = Garage, got City"},
        {"expect store nothing absent\nexpect store money absent",
         "2: expected money absent, got it present"},
        {"expect store money 1500\nexpect store nothing 1500",
         "2: expected nothing = 1500, got no such key"},
        {"expect timescale 1e-9\nexpect timescale 1", "2: expected timescale 1, got 1e-09"},
        {"expect timescale 1e-9\nexpect timescale 0", "2: expected timescale 0, got 1e-09"},
        {"call Hub Gauge.Freeze\nexpect timescale 0\nexpect timescale 1e-9",
         "3: expected timescale 1e-9, got 0"},
        {"call Hub Gauge.Say\nexpect log \"said\"\nexpect log \"sai\"",
         "3: expected log \"sai\", got no such line"},
        {"call Hub Gauge.Say\nexpect log \"said\"\nexpect log \"before\"",
         "3: expected log \"before\", got no such line"},  // written before the script
        {"expect field Hub Gauge.laps 3\nexpect field Hub Gauge.laps 4",
         "2: expected Gauge.laps = 4, got 3"},
        {"expect field Hub Gauge.speed 12.5\nexpect field Hub Gauge.speed 12.6",
         "2: expected Gauge.speed = 12.6, got 12.5"},
        {"expect field Hub Gauge.lit true\nexpect field Hub Gauge.lit false",
         "2: expected Gauge.lit = false, got true"},
        {"expect field Hub Gauge.label Gold\nexpect field Hub Gauge.label Silver",
         "2: expected Gauge.label = Silver, got Gold"},
    };
    // Builds the objects that the cases name: a text under HUD, a switched-off Win and a Hub with
    // the Gauge. The scene has to be loaded under the name Town for "expect scene Town" to hold.
    world.scenes().Register("Town", [](World& w, std::string*) {
        auto* hud = w.CreateObject("HUD");
        w.CreateObject("Money", hud)->AddComponent<Text>()->SetText("$ 1500");
        w.CreateObject("Win", hud)->SetActive(false);
        w.CreateObject("Hub")->AddComponent<Gauge>();
        return true;
    });
    ASSERT_TRUE(world.LoadSceneNow("Town"));
    // One stored value of each type, compared with a word from the script. 0.5 has an exact float
    // form, so it prints back as 0.5.
    store().SetInt("money", 1500);
    store().SetFloat("volume", 0.5f);
    store().SetString("playerLevel", "City");
    // Logged before any runner exists, so "expect log" must not find it even though the line is in
    // the log.
    Log::Info("before");
    for (auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Set anew for each case, because the one that calls Gauge.Freeze leaves the scale at 0
        // and would spoil the timescale lines after it.
        world.SetTimeScale(1e-9f);  // the city pause
        app::Script s;
        auto parseError = app::ParseScript(c.script, "t.kerb", s);
        ASSERT_FALSE(parseError) << parseError->message;
        std::FILE* err = std::tmpfile();
        app::Runner r(world, s, err);
        EXPECT_EQ(r.Run(), 1);
        std::rewind(err);
        char buf[256] = {};
        // This does not end the test when nothing was written: the buffer is zeroed, so the
        // comparison below still runs and the remaining cases follow.
        EXPECT_NE(std::fgets(buf, sizeof buf, err), nullptr);
        std::fclose(err);
        EXPECT_EQ(std::string(buf), std::string("t.kerb:") + c.error + "\n");
    }
}

// Runs a script on the test world; the first failure line, or "" when it passed.
std::string RunScript(World& world, const char* text) {
    app::Script s;
    auto perr = app::ParseScript(text, "t.kerb", s);
    // The prefix keeps a script that does not parse apart from one that fails while running, whose
    // line starts with the script's name.
    if (perr) return "parse: " + perr->message;
    std::FILE* err = std::tmpfile();
    app::Runner r(world, s, err);
    int code = r.Run();
    std::rewind(err);
    char buf[512] = {};
    // fgets keeps the line break, which is why the expected failures end in \n.
    std::string out = std::fgets(buf, sizeof buf, err) ? buf : "";
    std::fclose(err);
    return code == 0 ? "" : out;
}

TEST_F(ScriptRun, HoldKeepsTheKeyDownWhileFramesRun) {
    auto* o = Create("Watch");
    auto* watch = o->AddComponent<KeyWatch>();
    EXPECT_EQ(RunScript(world, "hold Up 0.5\nframes 3"), "");
    // At 60 frames a second, 0.5 s is 30 frames. The three frames that follow add nothing, since
    // the key is up by then.
    EXPECT_EQ(watch->held, 30);  // 0.5 s of frames, released in the frame after
}
TEST_F(ScriptRun, AxisStaysUntilChanged) {
    // Each RunScript call has its own runner, yet the axis still reads 0.75 after the first one is
    // gone: the value lives in the world's input. It takes a second script to bring it back to 0.
    EXPECT_EQ(RunScript(world, "axis Vertical 0.75\nrun 1"), "");
    EXPECT_FLOAT_EQ(world.input().GetAxis("Vertical"), 0.75f);
    EXPECT_EQ(RunScript(world, "axis Vertical 0"), "");
    EXPECT_FLOAT_EQ(world.input().GetAxis("Vertical"), 0.0f);
}
TEST_F(ScriptRun, DragMovesTouchesAndTheWidgetsPointerEvents) {
    auto* w = Create("Wheel");
    // The drag starts at the widget, so a move of (30, -40) from (100, 200) must end at (130,
    // 160).
    w->SetLocalPosition(Vec3(100, 200, 0));
    auto* trigger = w->AddComponent<EventTrigger>();
    std::vector<std::string> seen;
    Vec2 last{0};
    for (auto type :
         {PointerEventType::PointerDown, PointerEventType::Drag, PointerEventType::EndDrag})
        trigger->Add(type, [&, type](PointerEventData& e) {
            // Drag events repeat while the finger moves, so equal neighbours are folded into one.
            // What stays is the order: down, drag, end.
            if (seen.empty() || seen.back() != ToString(type)) seen.push_back(ToString(type));
            last = e.position;
        });
    auto* watch = Create("Touches")->AddComponent<TouchWatch>();
    EXPECT_EQ(RunScript(world, "drag Wheel 30 -40 0.25"), "");
    EXPECT_EQ(seen, (std::vector<std::string>{ToString(PointerEventType::PointerDown),
                                              ToString(PointerEventType::Drag),
                                              ToString(PointerEventType::EndDrag)}));
    EXPECT_NEAR(last.x, 130, 1e-3);
    EXPECT_NEAR(last.y, 160, 1e-3);
    // The steps of all the frames must add up to the drag asked for. The small tolerance is for
    // rounding, as the path is cut into many float steps.
    EXPECT_NEAR(watch->moved.x, 30, 1e-3);
    EXPECT_NEAR(watch->moved.y, -40, 1e-3);
    // No object is called "screen"; the word itself is accepted as a place to drag from, while
    // another unknown name fails with its line.
    EXPECT_EQ(RunScript(world, "drag screen 10 0 0.1"), "");
    EXPECT_EQ(RunScript(world, "drag Nowhere 10 0 0.1"), "t.kerb:1: no object \"Nowhere\"\n");
}
TEST_F(ScriptRun, WorldExpectationsFailWithTheirLine) {
    auto* car = Create("Car");
    // At (3, 0, 4) the car is exactly 5 from Origin, which was created at zero. "near 5" therefore
    // holds with the limit included, and 4.9 fails.
    car->SetPosition(Vec3(3, 0, 4));
    auto* body = car->AddComponent<Rigidbody>();
    // A kinematic body does not count for "expect speed", which answers as if there were no rigid
    // body. The flag is cleared after the table to test real speeds.
    body->isKinematic = true;
    Create("Origin");
    auto* src = car->AddComponent<AudioSource>();
    src->clip = world.assets().Add<AudioClip>("horn", 2.0f);
    src->Play();
    struct Case {
        const char* script;
        const char* failure;  // "" when it holds
    };
    // For "position" the last number is the tolerance: z is 4 and 4.2 is wanted, so the 0.2
    // between them fits in 0.25. The second position is 5 away with 1 allowed, and the message
    // shows both places.
    const Case cases[] = {
        {"expect near Car Origin 5", ""},
        {"expect near Car Origin 4.9", "t.kerb:1: expected Car within 4.9 of Origin, got 5.000\n"},
        {"expect position Car 3 0 4.2 0.25", ""},
        {"expect position Car 0 0 0 1",
         "t.kerb:1: expected Car at (0.000, 0.000, 0.000) within 1, got (3.000, 0.000, 4.000)\n"},
        {"expect speed Car 0 1", "t.kerb:1: \"Car\" has no rigid body or path mover\n"},
        {"expect playing Car horn", ""},
        {"expect playing Car engine", "t.kerb:1: expected Car playing engine, got horn\n"},
        {"expect sound running", ""},
        {"expect sound paused", "t.kerb:1: expected sound paused, got running\n"},
    };
    for (auto& c : cases)
        EXPECT_EQ(RunScript(world, c.script), c.failure) << c.script;
    body->isKinematic = false;
    // A velocity of 12 along z gives a speed of 12, inside 11.5 to 12.5 and below 20 to 30.
    body->velocity = Vec3(0, 0, 12);
    EXPECT_EQ(RunScript(world, "expect speed Car 11.5 12.5"), "");
    EXPECT_EQ(RunScript(world, "expect speed Car 20 30"),
              "t.kerb:1: expected Car at 20 to 30 m/s, got 12.000\n");
}

}  // namespace
}  // namespace test
}  // namespace kerb
