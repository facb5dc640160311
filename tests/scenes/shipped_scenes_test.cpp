// Every shipped scene loads and runs 10 s of game time without a warning or an error,
// except the ones its own data calls for; every shipped file checks clean; and in windows of
// several shapes nothing shown runs into a widget of another group or is cut by the edge.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/scene_object.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

namespace fs = std::filesystem;

std::string ScenesDir() {
    const char* src = std::getenv("KERB_SOURCE_DIR");
    return (fs::path(src ? src : KERB_TEST_SOURCE_DIR) / "scenes").string();
}

// The shipped scene files registered and `scene` loaded, as the game loads them.
void OpenShipped(World& world, const std::string& scene) {
    SceneLoadResult errors;
    SceneLoader::RegisterFolder(world, ScenesDir(), &errors);
    ASSERT_TRUE(errors.ok()) << errors.Summary();
    ASSERT_TRUE(world.LoadSceneNow(scene)) << Log::Lines().back().text;
}

// Lines a scene's own data makes the logic write (links left empty on purpose, ...).
const std::map<std::string, std::set<std::string>> kExpected = {};

class ShippedScenes : public TestWorld, public ::testing::WithParamInterface<std::string> {};

TEST_P(ShippedScenes, LoadsAndRunsTenSecondsQuietly) {
    const std::string& name = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenShipped(world, name));
    // Scenes that move on by themselves (logo, loading) do so within 10 s; that is fine.
    Seconds(10);
    auto allowed = kExpected.count(name) ? kExpected.at(name) : std::set<std::string>{};
    for (auto& l : Log::Lines()) {
        if (l.level != LogLevel::Info) {
            EXPECT_TRUE(allowed.count(l.text)) << name << ": " << l.text;
        }
    }
}

// --- the widgets as a player sees them in windows of several shapes ----------------------

struct Shown {
    SceneObject* object;
    UiRect rect;
};

bool ShowsText(const SceneObject& o) {
    auto* t = o.GetComponent<Text>();
    return t && t->IsActiveAndEnabled() && !t->text().empty();
}

// What a player sees of the UI: widgets with something to draw, not faded out.
std::vector<Shown> ShownWidgets(World& world, Vec2 canvas) {
    std::vector<Shown> out;
    world.ForEachObject([&](SceneObject& o) {
        if (!o.ActiveInHierarchy() || !IsWidget(o) || WidgetAlpha(o) < 0.05f) return;
        auto* text = o.GetComponent<Text>();
        bool draws = (ShowsText(o) && text->color.a > 0.05f) || o.GetComponent<Image>() ||
                     o.GetComponent<Button>() || o.GetComponent<Toggle>();
        if (draws) out.push_back({&o, WidgetRect(o, canvas)});
    });
    return out;
}

bool Within(const SceneObject& inner, const SceneObject& outer) {
    for (const SceneObject* p = &inner; p; p = p->parent())
        if (p == &outer) return true;
    return false;
}

// Where each object is in drawing order (scene order: later is on top).
using DrawOrder = std::map<const SceneObject*, size_t>;

// Whether a picture hides what lies under it: its colour and its sprite's lowest layer
// (covering the whole box) are opaque.
bool Opaque(const Image& image) {
    const Sprite* s = image.sprite;
    if (image.color.a < 1) return false;
    if (!s) return true;  // a plain box
    if (s->parts.empty()) return s->shape.color.a >= 1;
    const SpritePart& base = s->parts.front();
    return base.shape.color.a >= 1 && base.min == Vec2(0) && base.max == Vec2(1);
}

// A panel (a picture) on `b`'s chain that holds `a` whole keeps them apart when it is drawn
// under `a` (a counter's backdrop), or over `a` when it is opaque (a dialog over the
// padlock, the pause menu over the control selector): a translucent one lets `a` show
// through it.
bool HeldApart(const Shown& a, const SceneObject& b, Vec2 canvas, const DrawOrder& order) {
    const UiRect& o = a.rect;
    for (const SceneObject* p = &b; p; p = p->parent()) {
        const Image* image = p->GetComponent<Image>();
        if (!image) continue;
        UiRect u = WidgetRect(*p, canvas);
        bool holds =
            u.min.x <= o.min.x && u.min.y <= o.min.y && u.max.x >= o.max.x && u.max.y >= o.max.y;
        if (holds && (order.at(p) < order.at(a.object) || Opaque(*image))) return true;
    }
    return false;
}

float Overlap(const UiRect& a, const UiRect& b) {
    Vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max, b.max);
    return std::min(hi.x - lo.x, hi.y - lo.y);
}

// Each widget shown is inside the canvas (or wholly off it, parked) and clear of the
// widgets shown by other groups.
void ExpectClearLayout(World& world, Vec2 canvas, const std::string& where) {
    auto shown = ShownWidgets(world, canvas);
    DrawOrder order;
    world.ForEachObject([&](SceneObject& o) { order.emplace(&o, order.size()); });
    for (size_t i = 0; i < shown.size(); ++i) {
        const UiRect& r = shown[i].rect;
        bool inside =
            r.min.x >= -1 && r.min.y >= -1 && r.max.x <= canvas.x + 1 && r.max.y <= canvas.y + 1;
        bool parked = Overlap(r, {{0, 0}, canvas}) <= 0;  // a panel waiting off screen
        EXPECT_TRUE(inside || parked)
            << where << ": " << shown[i].object->Path() << " is cut by the window's edge";
        for (size_t j = i + 1; j < shown.size(); ++j) {
            SceneObject &a = *shown[i].object, &b = *shown[j].object;
            if (Within(a, b) || Within(b, a) || HeldApart(shown[i], b, canvas, order) ||
                HeldApart(shown[j], a, canvas, order))
                continue;
            EXPECT_LE(Overlap(r, shown[j].rect), 2.0f)
                << where << ": " << a.Path() << " runs into " << b.Path();
        }
    }
}

TEST_P(ShippedScenes, NothingShownOverlapsAnotherGroupOrLeavesTheWindow) {
    ASSERT_NO_FATAL_FAILURE(OpenShipped(world, GetParam()));
    const Vec2 windows[] = {{1280, 720}, {800, 600}, {1920, 1080}, {1280, 1024}, {720, 1280}};
    // With the scene's opening messages (after 0.5 s), and past them (after 4 s).
    for (float wait : {0.5f, 3.5f}) {
        Seconds(wait);
        if (world.activeSceneName() != GetParam()) return;  // moved on by itself
        for (Vec2 window : windows)
            ExpectClearLayout(world, CanvasSize(window),
                              fmt::format("{} after {} s in {}x{}", GetParam(), world.time(),
                                          window.x, window.y));
    }
}

// The panels a player opens, each seen in every window shape.
struct Opened {
    const char* name;
    const char* scene;
    std::vector<std::pair<const char*, float>> steps;  // click PATH (or enter PATH), then wait
};
const Opened kOpened[] = {
    // The welcome line is still floating up when the tilt hint comes on.
    {"CityControlChosen", "City", {{"Canvas/SelectControl/BtnOk", 0.1f}}},
    {"CityBrief",
     "City",
     {{"Canvas/SelectControl/BtnOk", 0.5f}, {"enter MissionPoints/Point0", 1.5f}}},
    {"CityMissionBarAndTimer",
     "City",
     {{"Canvas/SelectControl/BtnOk", 0.5f},
      {"enter MissionPoints/Point1", 1.5f},
      {"Canvas/Brief/BtnOk", 2}}},
    {"CityPause", "City", {{"Canvas/SelectControl/BtnOk", 0.5f}, {"Canvas/BtnPause", 1.5f}}},
    // The control selector left open under the panels that come over it (once the welcome
    // line has faded: it lies under them).
    {"CityPauseOverSelector", "City", {{"", 1}, {"Canvas/BtnPause", 1.5f}}},
    {"CityBriefOverSelector", "City", {{"", 1}, {"enter MissionPoints/Point0", 1.5f}}},
    {"GarageNoMoney", "Garage", {{"Canvas/BtnNext", 1.5f}, {"Canvas/BtnBuy", 1}}},
    {"RaceBrief", "Race", {{"", 6}, {"GUIController/BtnStartMission", 1}}},
    // Won before the start countdown has ended.
    {"RaceWonAtOnce",
     "Race",
     {{"", 6},
      {"GUIController/BtnStartMission", 0.1f},
      {"GUIController/Brief/BtnOk", 0.1f},
      {"enter Races/Race0/Gold0", 0.1f},
      {"enter Races/Race0/Gold1", 0.1f},
      {"enter Races/Race0/Gold2", 1.2f}}},
};

class PanelLayout : public TestWorld, public ::testing::WithParamInterface<Opened> {};

TEST_P(PanelLayout, OpenPanelsRunIntoNothingInAnyWindowShape) {
    const Opened& o = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenShipped(world, o.scene));
    Seconds(0.5f);
    for (auto& [what, wait] : o.steps) {
        std::string path = what;
        if (path.rfind("enter ", 0) == 0) {
            SceneObject* point = world.FindAny(path.substr(6));
            ASSERT_TRUE(point) << path;
            EnterTrigger(point, world.FindWithTag("Player"));
        } else if (!path.empty()) {
            ASSERT_TRUE(Click(world.FindAny(path))) << o.name << ": " << path;
        }
        Seconds(wait);
    }
    for (Vec2 window : {Vec2(1280, 720), Vec2(800, 600), Vec2(1280, 1024), Vec2(720, 1280)})
        ExpectClearLayout(world, CanvasSize(window),
                          fmt::format("{} in {}x{}", o.name, window.x, window.y));
}

INSTANTIATE_TEST_SUITE_P(All, PanelLayout, ::testing::ValuesIn(kOpened),
                         [](const auto& info) { return std::string(info.param.name); });

// The control selector stays up until its OK, and the player may drive on without it: the
// panels that open meanwhile must still take the clicks on their buttons.
void ExpectButtonsReachable(World& world, const char* panelPath, const std::string& where) {
    SceneObject* panel = world.FindAny(panelPath);
    ASSERT_TRUE(panel && panel->ActiveInHierarchy()) << where << ": " << panelPath;
    for (Vec2 window : {Vec2(1280, 720), Vec2(800, 600), Vec2(720, 1280)}) {
        Vec2 canvas = CanvasSize(window);
        for (SceneObject* child : panel->children()) {
            if (!child->ActiveInHierarchy() || !child->GetComponent<Button>()) continue;
            SceneObject* hit = HitTest(world, WidgetRect(*child, canvas).Center(), canvas);
            EXPECT_TRUE(hit && Within(*hit, *child))
                << where << " in " << window.x << "x" << window.y << ": a click on "
                << child->Path() << " reaches " << (hit ? hit->Path() : "nothing");
        }
    }
}

class CitySelectorLeftOpen : public TestWorld {};

TEST_F(CitySelectorLeftOpen, PauseAndBriefTakeTheirClicks) {
    ASSERT_NO_FATAL_FAILURE(OpenShipped(world, "City"));
    Seconds(0.5f);
    ASSERT_TRUE(world.FindAny("Canvas/SelectControl")->ActiveInHierarchy());
    ASSERT_TRUE(Click(world.FindAny("Canvas/BtnPause")));
    Seconds(1.5f);
    ExpectButtonsReachable(world, "Canvas/PauseGui", "pause");
    ASSERT_TRUE(Click(world.FindAny("Canvas/PauseGui/BtnContinue")));
    Seconds(0.5f);
    EnterTrigger(world.FindAny("MissionPoints/Point0"), world.FindWithTag("Player"));
    Seconds(1.5f);
    ExpectButtonsReachable(world, "Canvas/Brief", "brief");
}

std::vector<std::string> SceneNames() {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(ScenesDir(), ec))
        if (e.path().extension() == ".json" && e.path().filename() != "assets.json")
            out.push_back(SceneLoader::SceneNameOf(e.path().string()));
    std::sort(out.begin(), out.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(All, ShippedScenes, ::testing::ValuesIn(SceneNames()),
                         [](const auto& info) { return info.param; });

TEST(ShippedSceneFiles, CheckClean) {
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(ScenesDir(), ec)) {
        if (e.path().extension() != ".json") continue;
        auto r = SceneLoader::Check(e.path().string());
        EXPECT_TRUE(r.ok()) << r.Summary();
        // Nothing the window would draw as a placeholder box (a mesh or sprite without a shape).
        for (auto& w : r.warnings)
            ADD_FAILURE() << w.ToString();
    }
}

}  // namespace
}  // namespace kerb::test
