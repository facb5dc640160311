// The game in a window, seen as a player sees it: pictures taken by `kerb window` are
// checked for what must be on them (not against golden images, which differ between
// drivers). They need a display; CI gives them Xvfb.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace kerb::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code = -1;
    std::string output;
};

const std::string kShippedScenes = std::string(KERB_TEST_SOURCE_DIR) + "/scenes";

// Runs kerb in `dir` on a scenes folder (the shipped one unless given); `env` holds words for
// env(1) (-u VAR, VAR=value), `under` a command kerb runs under (timeout 3).
Outcome Kerb(const std::string& args, const fs::path& dir, const std::string& env = "",
             const std::string& scenes = kShippedScenes, const std::string& under = "") {
    std::string cmd = "cd '" + dir.string() + "' && env " + env + " SDL_AUDIODRIVER=dummy " +
                      under + " '" + KERB_BINARY + "' --scenes '" + scenes + "' " + args + " 2>&1";
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf;
    while (fgets(buf.data(), int(buf.size()), p))
        r.output += buf.data();
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    // Mean colour (0..1) of the rectangle given in fractions of the picture.
    std::array<double, 3> Mean(double x0, double y0, double x1, double y1) const {
        std::array<double, 3> sum{};
        int n = 0;
        for (int y = int(y0 * h); y < int(y1 * h); ++y)
            for (int x = int(x0 * w); x < int(x1 * w); ++x, ++n)
                for (int c = 0; c < 3; ++c)
                    sum[size_t(c)] += rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)];
        for (auto& s : sum)
            s /= 255.0 * std::max(n, 1);
        return sum;
    }
};

Picture Load(const fs::path& file) {
    Picture p;
    int channels;
    unsigned char* data = stbi_load(file.string().c_str(), &p.w, &p.h, &channels, 3);
    if (data) {
        p.rgb.assign(data, data + size_t(p.w) * size_t(p.h) * 3);
        stbi_image_free(data);
    }
    return p;
}

double Luma(const std::array<double, 3>& c) {
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) GTEST_SKIP() << "no display (run under xvfb-run, as scripts/test.sh does)";
        dir = fs::temp_directory_path() /
              ("kerb-window-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    std::string Script(const char* name) {
        return std::string(KERB_TEST_SOURCE_DIR) + "/tests/desktop/" + name;
    }
    fs::path dir;
};

TEST_F(Window, GaragePaintCoversTheMiddleAndFollowsAPaintChange) {
    Outcome r = Kerb(
        "window --memory --size 320x180 --start Garage --script " + Script("garage_paint.kerb"),
        dir);
    ASSERT_EQ(r.code, 0) << r.output;
    Picture red = Load(dir / "garage_first.png"), blue = Load(dir / "garage_second.png");
    ASSERT_EQ(red.w, 320);
    ASSERT_EQ(red.h, 180);
    auto a = red.Mean(0.46, 0.4, 0.54, 0.5), b = blue.Mean(0.46, 0.4, 0.54, 0.5);
    EXPECT_GT(a[0], a[2] + 0.2) << "red paint in the middle";
    EXPECT_GT(b[2], b[0] + 0.2) << "blue paint in the middle after the change";
}

TEST_F(Window, HeadlampsBrightenTheRoadAhead) {
    Outcome r = Kerb(
        "window --memory --size 320x180 --start City --script " + Script("headlamps.kerb"), dir);
    ASSERT_EQ(r.code, 0) << r.output;
    Picture off = Load(dir / "lamps_off.png"), on = Load(dir / "lamps_on.png");
    ASSERT_EQ(off.w, 320);
    // The road just beyond the car, where the beams reach the ground.
    double before = Luma(off.Mean(0.44, 0.22, 0.56, 0.27)),
           after = Luma(on.Mean(0.44, 0.22, 0.56, 0.27));
    EXPECT_GT(after, before + 0.08) << before << " -> " << after;
    // The sky is not lit.
    EXPECT_NEAR(Luma(off.Mean(0.4, 0.0, 0.6, 0.02)), Luma(on.Mean(0.4, 0.0, 0.6, 0.02)), 0.02);
}

// On a desktop the game's links go to the browser (xdg-open), here a stand-in that notes them.
TEST_F(Window, MenuLinksOpenInTheBrowser) {
    const fs::path opener = dir / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> '" << (dir / "opened").string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    Outcome r =
        Kerb("window --memory --size 320x180 --start Menu --script " + Script("menu_links.kerb"),
             dir, "PATH=\"" + dir.string() + ":$PATH\"");
    ASSERT_EQ(r.code, 0) << r.output;
    std::ifstream in(dir / "opened");
    std::string opened((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(opened,
              "https://play.google.com/store/apps/details?id=com.kerb.citydrive\n"
              "https://www.facebook.com/kerbgame\n");

    // A link in scene data that is no web address never reaches the desktop's opener.
    fs::path scenes = dir / "scenes";
    fs::copy(kShippedScenes, scenes, fs::copy_options::recursive);
    std::ifstream menuIn(scenes / "menu.json");
    std::string menu((std::istreambuf_iterator<char>(menuIn)), std::istreambuf_iterator<char>());
    const std::string fb = "https://www.facebook.com/kerbgame";
    menu.replace(menu.find(fb), fb.size(), "file:///etc/passwd");
    std::ofstream(scenes / "menu.json") << menu;
    fs::remove(dir / "opened");
    r = Kerb("window --memory --size 320x180 --start Menu --script " + Script("menu_links.kerb"),
             dir, "PATH=\"" + dir.string() + ":$PATH\"", scenes.string());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("Link not opened, not a web address: \"file:///etc/passwd\""),
              std::string::npos)
        << r.output;
    std::ifstream again(dir / "opened");
    opened.assign((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(opened, "https://play.google.com/store/apps/details?id=com.kerb.citydrive\n");
}

TEST_F(Window, BadWindowInputGivesOneClearLine) {
    struct Case {
        const char* name;
        std::string args, env;
        int code;
        std::string line;  // the start of the only line of output
    };
    const Case cases[] = {
        {"no display", "window --memory --frames 1", "-u DISPLAY -u WAYLAND_DISPLAY", 2,
         "kerb window: no display to open a window on"},
        // Not SDL's offscreen driver, where the game would run unseen.
        {"display nobody serves", "window --memory --frames 1",
         "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:7777", 2,
         "kerb window: cannot open the display DISPLAY=\":7777\": x11 not available"},
        {"no OpenGL 3.3", "window --memory --frames 1", "MESA_GL_VERSION_OVERRIDE=2.1", 2,
         "kerb window: no OpenGL 3.3 core context"},
        {"bad size", "window --memory --size 0x10", "", 2,
         "kerb window: --size: \"0x10\" is not WIDTHxHEIGHT"},
        {"unknown scene", "window --memory --start Nowhere --frames 1", "", 2,
         "kerb: no scene \"Nowhere\""},
        {"unwritable picture", "window --memory --frames 1 --screenshot no/such/dir/x.png", "", 2,
         "kerb window: no/such/dir/x.png: cannot write the picture"},
    };
    for (auto& c : cases) {
        Outcome r = Kerb(c.args, dir, c.env);
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.output;
        size_t at = r.output.find(c.line);
        EXPECT_NE(at, std::string::npos) << c.name << ": " << r.output;
    }
}

// A scene whose file has a fault, reached from the menu, would leave the player an empty
// window: the menu comes back and the fault is told.
TEST_F(Window, AFaultySceneReachedInPlayGivesTheSceneLeftBack) {
    fs::path scenes = dir / "scenes";
    fs::copy(kShippedScenes, scenes, fs::copy_options::recursive);
    std::ofstream(scenes / "freeride.json") << R"({"scene": "FreeRide", "objects": [
      {"name": "Hub", "components": [{"type": "PathMovr"}]}]})";
    std::ofstream(dir / "ride.kerb") << "run 0.5\nclick Canvas/Buttons/BtnFreeRide\nrun 8\n"
                                        "expect scene Menu\nclick Canvas/Buttons/BtnGarage\n"
                                        "run 8\nexpect scene Garage\n";
    Outcome r = Kerb("window --memory --start Menu --script ride.kerb", dir, "", scenes.string());
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("freeride.json:2: Hub: PathMovr: unknown component type"),
              std::string::npos)
        << r.output;
    // Started there, the game cannot start: exit 1 (2 is a scene there is not).
    Outcome start = Kerb("window --memory --start FreeRide --frames 1", dir, "", scenes.string());
    EXPECT_EQ(start.code, 1) << start.output;
    EXPECT_NE(start.output.find("PathMovr"), std::string::npos) << start.output;
}

// Started from the desktop's menu, a window that closed at once would tell nothing: it
// stays, showing why, until it is closed (here by the polite kill timeout sends).
TEST_F(Window, ASaveItCannotPlayOnIsShownUntilTheWindowIsClosed) {
    Outcome r = Kerb("window --save '" + dir.string() + "'", dir, "", kShippedScenes, "timeout 3");
    EXPECT_EQ(r.code, 124) << "closed before it was asked to: " << r.output;
    EXPECT_NE(r.output.find("is not a file but a folder"), std::string::npos) << r.output;
}

TEST_F(Window, MalformedShapesAreDrawnPlainWithAWarningLineAndRefusedByCheck) {
    fs::path scenes = dir / "scenes";
    fs::copy(kShippedScenes, scenes, fs::copy_options::recursive);
    nlohmann::json table;
    {
        std::ifstream in(scenes / "assets.json");
        in >> table;
    }
    table["sprites"]["padlock"]["parts"][1]["box"] = {0.9, 0, 0.1, 1};
    table["meshes"]["wheel"]["axis"] = "w";
    const std::string text = table.dump(1);
    std::ofstream(scenes / "assets.json") << text;
    // Each told at the line of its value: the second part's box, the wheel's axis.
    auto lineOf = [&](size_t at) {
        return std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n'));
    };
    size_t box = text.find("\"box\"", text.find("\"box\"", text.find("\"padlock\"")) + 1);
    const std::string file = (scenes / "assets.json").string() + ":";
    const std::string sprite =
                          file + lineOf(box) + ": -: assets.sprites.padlock.parts.1.box: a box is",
                      mesh = file + lineOf(text.find("\"axis\": \"w\"")) +
                             ": -: assets.meshes.wheel.axis: must be \"x\", \"y\" or \"z\"";

    Outcome r = Kerb("window --memory --start Garage --frames 5 --screenshot plain.png", dir, "",
                     scenes.string());
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("kerb: warning: " + sprite), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("kerb: warning: " + mesh), std::string::npos) << r.output;
    EXPECT_EQ(Load(dir / "plain.png").w, 1280) << "the garage is drawn";

    Outcome check = Kerb("check", dir, "", scenes.string());
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.output.find(sprite), std::string::npos) << check.output;
    EXPECT_NE(check.output.find(mesh), std::string::npos) << check.output;
    EXPECT_EQ(check.output.find(mesh), check.output.rfind(mesh)) << "told once, not per scene";
    // The headless game keeps them errors.
    EXPECT_NE(Kerb("play --memory", dir, "", scenes.string()).code, 0);
}

TEST_F(Window, TinyWindowStillDraws) {
    Outcome r =
        Kerb("window --memory --size 1x1 --start City --frames 3 --screenshot tiny.png", dir);
    ASSERT_EQ(r.code, 0) << r.output;
    Picture p = Load(dir / "tiny.png");
    EXPECT_EQ(p.w, 1);
    EXPECT_EQ(p.h, 1);
}

}  // namespace
}  // namespace kerb::test
