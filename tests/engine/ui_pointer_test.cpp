// Widget boxes, what the pointer hits, and clicks, toggles and drags made by the pointer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/scene_loader.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"
#include "tests/support/test_world.h"

namespace kerb {
namespace {

// Builds widgets in a test world, drives them through a PointerInput, and checks which callbacks
// fire and which touches the game sees. Clicks and toggles are checked straight after Release,
// with no frame run. Touches need BeforeFrame and then a world frame before the input shows them,
// so the drag and wheel tests repeat that pair at each step. The last tests leave the pointer
// alone and load asset tables from JSON text, comparing the stored sprites and sounds, or the
// exact messages, with what was declared.
class PointerTest : public test::TestWorld {
  protected:
    // Anchor 0 measures the position from the bottom left, so the numbers given for a root widget
    // can be used directly as pointer coordinates. The pivot keeps its default. Creation order
    // matters too: of two overlapping root widgets, the later one is on top.
    SceneObject* Widget(const char* name, Vec2 at, Vec2 size, SceneObject* parent = nullptr) {
        SceneObject* o = Create(name, parent);
        o->SetLocalPosition(Vec3(at, 0));
        auto* r = o->AddComponent<RectTransform>();
        r->size = size;
        r->anchor = Vec2(0);
        return o;
    }
    // The listener keeps the raw pointer, so the counter must outlive any click on the button; the
    // tests pass a local int that lasts to the end of the test body.
    SceneObject* ButtonAt(const char* name, Vec2 at, int* clicks) {
        SceneObject* o = Widget(name, at, {100, 40});
        o->AddComponent<Button>()->onClick.AddListener([clicks](const Value&) { ++*clicks; });
        return o;
    }
    // Bound to the fixture's own world, which the base class has already constructed by the time
    // this member is initialised.
    PointerInput pointer{world};
};

TEST_F(PointerTest, RectIsPlacedFromAnchorAndPivotOnEveryWindowShape) {
    SceneObject* o = Create("Money");
    o->SetLocalPosition({-20, -10, 0});
    auto* r = o->AddComponent<RectTransform>();
    r->size = {200, 50};
    r->anchor = {1, 1};  // top right
    r->pivot = {1, 1};
    // The canvas is 720 high down to 4:3 and 960 wide below it (a square, a portrait window).
    struct Case {
        // The wider of the two rules can be worked out by hand: 800x600 is exactly 4:3, so 720
        // high gives 720 * 4 / 3 = 960 wide. 720x1280 is narrower, so the width stays 960 and the
        // height becomes 960 * 1280 / 720 = 1706.67. The 1x1 window shows that only the
        // proportions count.
        Vec2 window, canvas;
    } cases[] = {{{1280, 720}, {1280, 720}},       {{1920, 1080}, {1280, 720}},
                 {{800, 600}, {960, 720}},         {{800, 800}, {960, 960}},
                 {{720, 1280}, {960, 1706.6667f}}, {{1, 1}, {960, 960}}};
    for (auto& c : cases) {
        Vec2 canvas = CanvasSize(c.window);
        EXPECT_NEAR(canvas.x, c.canvas.x, 0.01f) << c.window.x << "x" << c.window.y;
        EXPECT_NEAR(canvas.y, c.canvas.y, 0.01f) << c.window.x << "x" << c.window.y;
        UiRect rect = WidgetRect(*o, canvas);
        // With anchor and pivot both at the top right, the box's own top right corner lands at the
        // canvas corner plus the local position, and the size plays no part in it. On a 1280 wide
        // canvas the right edge is 1280 - 20 = 1260 and the left edge 1060.
        EXPECT_FLOAT_EQ(rect.max.x, canvas.x - 20);
        EXPECT_FLOAT_EQ(rect.max.y, canvas.y - 10);
        EXPECT_FLOAT_EQ(rect.Size().x, 200);
    }
}

TEST_F(PointerTest, ClickGoesToTopmostButtonAndOnlyWhereItWasLetGo) {
    int under = 0, over = 0;
    ButtonAt("Under", {100, 100}, &under);
    ButtonAt("Over", {120, 100}, &over);
    // The boxes are 100 wide and only 20 apart, so x = 130 lies in both, and the button created
    // second must take the click alone.
    pointer.Press({130, 100});
    pointer.Release({130, 100});
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    // Pressed on one, let go off it: no click.
    pointer.Press({130, 100});
    // The counter is already 1 from the first click, so staying at 1 is what shows that this
    // release made none.
    pointer.Move({600, 600});
    pointer.Release({600, 600});
    EXPECT_EQ(over, 1);
}

TEST_F(PointerTest, LabelClicksItsButtonAndPanelsBlockWhatIsUnder) {
    int clicks = 0;
    SceneObject* b = ButtonAt("Btn", {100, 100}, &clicks);
    // The icon has an Image but no Button, so a click that hits it has to be passed up to the
    // parent to count.
    SceneObject* label = Widget("Icon", {0, 0}, {20, 20}, b);
    label->AddComponent<Image>();
    pointer.Press({100, 100});
    pointer.Release({100, 100});
    EXPECT_EQ(clicks, 1);

    // A root object made after the button, so it lies on top. It has no button of its own or above
    // it, and the click ends there instead of falling through: the count stays at 1.
    SceneObject* panel = Widget("Panel", {100, 100}, {400, 400});
    panel->AddComponent<Image>();
    pointer.Press({100, 100});
    pointer.Release({100, 100});
    EXPECT_EQ(clicks, 1);
    // A panel that lets rays through does not block.
    panel->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    pointer.Press({100, 100});
    pointer.Release({100, 100});
    EXPECT_EQ(clicks, 2);
}

TEST_F(PointerTest, HiddenOrNonInteractableWidgetsTakeNoClick) {
    int clicks = 0;
    SceneObject* b = ButtonAt("Btn", {100, 100}, &clicks);
    // Each obstacle below is undone before the next is set, so every failed tap has a single
    // cause. The last tap, with all of them undone, shows that the button was working and the zero
    // was not due to a missed position.
    auto tap = [&] {
        pointer.Press({100, 100});
        pointer.Release({100, 100});
    };
    b->GetComponent<Button>()->interactable = false;
    tap();
    b->GetComponent<Button>()->interactable = true;
    // The group stays on the object for the rest of the test, so its flag must be set back before
    // the inactive case is tried.
    b->AddComponent<CanvasGroup>()->interactable = false;
    tap();
    b->GetComponent<CanvasGroup>()->interactable = true;
    b->SetActive(false);
    tap();
    EXPECT_EQ(clicks, 0);
    b->SetActive(true);
    tap();
    EXPECT_EQ(clicks, 1);
}

// What a keyboard or pad may focus is what a click at the widget's centre reaches, and shows.
TEST_F(PointerTest, ClickableWidgetsAreTheOnesAClickAtTheirCentreReaches) {
    // Nothing is clicked here; the counter exists because ButtonAt requires one.
    int clicks = 0;
    SceneObject* shown = ButtonAt("Shown", {100, 100}, &clicks);
    Widget("Label", {0, 0}, {20, 20}, shown)->AddComponent<Image>();  // on top, clicks it
    SceneObject* tog = Widget("Tog", {300, 100}, {40, 40});
    tog->AddComponent<Toggle>();
    ButtonAt("Covered", {100, 400}, &clicks);
    Widget("Panel", {100, 400}, {300, 300})->AddComponent<Image>();
    SceneObject* off = ButtonAt("Off", {600, 100}, &clicks);
    off->GetComponent<Button>()->interactable = false;
    // Active, interactable and uncovered, yet left out of the expected list because zero alpha
    // means it does not show.
    SceneObject* faded = ButtonAt("Faded", {800, 100}, &clicks);
    faded->AddComponent<CanvasGroup>()->alpha = 0;
    SceneObject* gone = ButtonAt("Gone", {1000, 100}, &clicks);
    gone->SetActive(false);
    // Vector equality compares order as well as content, so the toggle must come after the button.
    // The panel is absent because it covers a button without being clickable itself.
    EXPECT_EQ(ClickableWidgets(world, {1280, 720}), (std::vector<SceneObject*>{shown, tog}));
}

TEST_F(PointerTest, TapFlipsToggleAndReportsItsState) {
    SceneObject* o = Widget("Tog", {50, 50}, {40, 40});
    auto* t = o->AddComponent<Toggle>();
    // Two taps bring the toggle back to off, which the final state alone could not tell from no
    // tap at all; the recorded true, false shows both flips.
    std::vector<bool> told;
    pointer.onToggle = [&](SceneObject&, bool on) { told.push_back(on); };
    for (int i = 0; i < 2; ++i) {
        pointer.Press({50, 50});
        pointer.Release({50, 50});
    }
    EXPECT_FALSE(t->isOn());
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST_F(PointerTest, DragOnTriggerSendsPointerEventsInWidgetSpaceAndMakesTouches) {
    SceneObject* o = Widget("Wheel", {200, 200}, {100, 100});
    auto* e = o->AddComponent<EventTrigger>();
    std::vector<std::pair<PointerEventType, Vec2>> seen;
    // Each listener copies its own type, so the shared list records the order across all five
    // events and not just how often each came.
    for (auto type :
         {PointerEventType::PointerDown, PointerEventType::BeginDrag, PointerEventType::Drag,
          PointerEventType::EndDrag, PointerEventType::PointerUp})
        e->Add(type, [&seen, type](PointerEventData& d) { seen.push_back({type, d.position}); });
    Vec2 dragged{0};
    uint64_t frames = 0;
    // Keeps only the latest call's values: the whole movement of the drag and the number of frames
    // it lasted.
    pointer.onDrag = [&](SceneObject* t, Vec2 d, uint64_t n) {
        EXPECT_EQ(t, o);
        dragged = d;
        frames = n;
    };
    pointer.Press({200, 200});
    // BeforeFrame hands the pointer's state to the input and the frame after it makes that
    // visible; without this call the frame would show no touch.
    pointer.BeforeFrame();
    Frames(1);
    ASSERT_EQ(world.input().touchCount(), 1);
    EXPECT_EQ(world.input().GetTouch(0).phase, TouchPhase::Began);
    // Each Move sends its own Drag event, but the touch gets their sum: (20, 0) and (10, 10) make
    // one delta of (30, 10).
    pointer.Move({220, 200});
    pointer.Move({230, 210});  // one frame's movement
    pointer.BeforeFrame();
    Frames(1);
    ASSERT_EQ(world.input().touchCount(), 1);
    EXPECT_EQ(world.input().GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(world.input().GetTouch(0).deltaPosition, Vec2(30, 10));
    // The touch outlives the release by one frame, so that the game can see it in phase Ended, and
    // is gone in the next.
    pointer.Release({230, 210});
    pointer.BeforeFrame();
    Frames(1);
    EXPECT_EQ(world.input().GetTouch(0).phase, TouchPhase::Ended);
    pointer.BeforeFrame();
    Frames(1);
    EXPECT_EQ(world.input().touchCount(), 0);

    // Five kinds of event, with Drag twice for the two moves; the size is asserted first because
    // the checks below index into the list.
    ASSERT_EQ(seen.size(), 6u);  // down, begin, drag, drag, end, up
    EXPECT_EQ(seen[0].first, PointerEventType::PointerDown);
    EXPECT_EQ(seen[0].second, Vec2(200, 200));  // anchored at the bottom left
    EXPECT_EQ(seen[4].first, PointerEventType::EndDrag);
    EXPECT_EQ(dragged, Vec2(30, 10));
    // Two BeforeFrame calls fall between the press and the release; the one after the release does
    // not count.
    EXPECT_EQ(frames, 2u);
}

TEST_F(PointerTest, WheelPinchesTwoTouchesThatLiftAfterward) {
    pointer.Wheel(1);
    pointer.BeforeFrame();
    Frames(1);
    ASSERT_EQ(world.input().touchCount(), 2);
    // These references are read before the next frame runs, and the touch is fetched again after
    // it.
    const Touch& a = world.input().GetTouch(0);
    const Touch& b = world.input().GetTouch(1);
    EXPECT_EQ(a.phase, TouchPhase::Moved);
    // Two touches moving alike would give a difference of zero, which is a pan; a pinch needs
    // their deltas to differ.
    EXPECT_GT(glm::length(a.deltaPosition - b.deltaPosition), 0);
    pointer.BeforeFrame();
    Frames(1);
    EXPECT_EQ(world.input().GetTouch(0).phase, TouchPhase::Ended);
}

// --- sprite and sound data in the asset table ---------------------------------------------

TEST_F(PointerTest, AssetTableReadsShapesAndSounds) {
    auto r = SceneLoader::LoadAssetsText(world, R"({
      "sprites": {"button": {"shape": "rounded", "color": [0.1, 0.2, 0.3], "radius": 8},
                  "wheel": {"shape": "ring", "borderWidth": 12}},
      "sounds": {"horn": {"length": 1.2, "wave": "square", "frequency": [400, 380],
                          "volume": 0.6, "release": 0.2}}
    })",
                                         "assets.json");
    ASSERT_TRUE(r.ok()) << r.Summary();
    auto* b = world.assets().Find<Sprite>("button");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->shape.kind, SpriteShapeKind::Rounded);
    EXPECT_FLOAT_EQ(b->shape.color.b, 0.3f);
    EXPECT_EQ(world.assets().Find<Sprite>("wheel")->shape.kind, SpriteShapeKind::Ring);
    auto* horn = world.assets().Find<AudioClip>("horn");
    ASSERT_TRUE(horn);
    EXPECT_FLOAT_EQ(horn->length, 1.2f);
    EXPECT_EQ(horn->sound.wave, Waveform::Square);
    // A pair of frequencies is a sweep, so 380 is the pitch at the end of the sound and 400 the
    // one it starts from.
    EXPECT_FLOAT_EQ(horn->sound.frequencyEnd, 380);
    // The plain list of names still reads, with a warning for each name without a look;
    // a name the table already drew is not warned about again.
    auto names = SceneLoader::LoadAssetsText(world, R"({"sprites": ["logo", "wheel"]})", "a.json");
    EXPECT_TRUE(names.ok());
    // Only logo is warned about. This relies on wheel having been declared by the first load into
    // the same world, so the two loads cannot be swapped or given separate worlds.
    ASSERT_EQ(names.warnings.size(), 1u);
    EXPECT_EQ(names.warnings[0].ToString(),
              "a.json:1: -: assets.sprites.logo: no shape declared; drawn as a white box");
}

TEST_F(PointerTest, SpritePartsAreBoxesOfTheImage) {
    auto r = SceneLoader::LoadAssetsText(world, R"({"sprites": {"padlock": {"parts": [
      {"shape": "ring", "box": [0.25, 0.4, 0.75, 0.9], "borderWidth": 8},
      {"shape": "rect", "box": [0.1, 0, 0.9, 0.6], "color": [1, 0.8, 0], "angle": 45}]}}})",
                                         "assets.json");
    ASSERT_TRUE(r.ok()) << r.Summary();
    auto* lock = world.assets().Find<Sprite>("padlock");
    ASSERT_TRUE(lock && lock->declared);
    ASSERT_EQ(lock->parts.size(), 2u);
    EXPECT_EQ(lock->parts[0].shape.kind, SpriteShapeKind::Ring);
    // The four box numbers split into two corners: the first two become min and the last two max,
    // as fractions of the image.
    EXPECT_EQ(lock->parts[0].min, Vec2(0.25f, 0.4f));
    EXPECT_EQ(lock->parts[1].max, Vec2(0.9f, 0.6f));
    EXPECT_FLOAT_EQ(lock->parts[1].angle, 45);
    EXPECT_FLOAT_EQ(lock->parts[1].shape.color.g, 0.8f);
}

TEST_F(PointerTest, MalformedShapesAndSoundsAreNamedByFileEntryAndField) {
    struct Case {
        const char* json;
        // Compared as a whole, so a change to the wording or to the path of a message must be made
        // here too. List positions in a path count from 0: parts.1 is the second part. Some cases
        // depend on context: color is a valid field of a plain sprite, but unknown beside parts.
        const char* error;
    } cases[] = {
        {R"({"sprites": {"b": {"shape": "blob"}}})",
         "a.json:1: -: assets.sprites.b.shape: must be one of rect, rounded, circle, ring, arrow"},
        {R"({"sprites": {"b": {"color": [2, 0, 0]}}})",
         "a.json:1: -: assets.sprites.b.color: a colour is [r, g, b] or [r, g, b, a], each from 0 "
         "to 1"},
        {R"({"sprites": {"b": {"colour": [1, 0, 0]}}})",
         "a.json:1: -: assets.sprites.b.colour: unknown field"},
        {R"({"sprites": {"b": 3}})",
         "a.json:1: -: assets.sprites.b: a sprite is an object: {\"shape\": ..., \"color\": ...}"},
        {R"({"sprites": {"b": {"parts": []}}})",
         "a.json:1: -: assets.sprites.b.parts: must be a list of 1 to 32 shapes"},
        {R"({"sprites": {"b": {"parts": [{"shape": "rect"}, 4]}}})",
         "a.json:1: -: assets.sprites.b.parts.1: a part is an object: {\"shape\": ..., \"box\": "
         "[x0, y0, x1, y1]}"},
        {R"({"sprites": {"b": {"parts": [{"box": [0.5, 0, 0.2, 1]}]}}})",
         "a.json:1: -: assets.sprites.b.parts.0.box: a box is [x0, y0, x1, y1], fractions from 0 "
         "to 1 with x0 < x1 and y0 < y1"},
        {R"({"sprites": {"b": {"parts": [{"angle": "left"}]}}})",
         "a.json:1: -: assets.sprites.b.parts.0.angle: must be a number from -360 to 360"},
        {R"({"sprites": {"b": {"parts": [{"shape": "rect"}], "color": [1, 0, 0]}}})",
         "a.json:1: -: assets.sprites.b.color: unknown field"},
        {R"({"sounds": {"s": {"frequency": 5}}})",
         "a.json:1: -: assets.sounds.s.frequency: must be Hz from 20 to 20000, or [start, end]"},
        {R"({"sounds": {"s": {"wave": 1}}})",
         "a.json:1: -: assets.sounds.s.wave: must be one of sine, square, triangle, saw, noise"},
        {R"({"sounds": {"s": {"volume": -1}}})",
         "a.json:1: -: assets.sounds.s.volume: must be a number from 0 to 1"},
        {R"({"sounds": {"s": {"length": "long"}}})",
         "a.json:1: -: assets.sounds.s.length: length must be seconds from 0 to 3600"},
    };
    for (auto& c : cases) {
        // A new world for each case, because a faulty sprite leaves its name in the asset table
        // and would otherwise turn up in the cases after it.
        World w;
        auto r = SceneLoader::LoadAssetsText(w, c.json, "a.json");
        // Exactly one error per case, so one fault must not set off follow-up messages. A failure
        // here ends the whole test, leaving the later cases unrun.
        ASSERT_EQ(r.errors.size(), 1u) << c.json << "\n" << r.Summary();
        EXPECT_EQ(r.errors[0].ToString(), c.error);
        EXPECT_TRUE(w.assets().Names(AssetKind::AudioClip).empty())
            << "a faulty sound is left out: " << c.json;
        // A faulty sprite keeps its name, so the scenes showing it still load, as a white box.
        for (auto& name : w.assets().Names(AssetKind::Sprite)) {
            Sprite* s = w.assets().Find<Sprite>(name);
            // No half-read sprite may remain: where the first part is a valid rect and the second
            // is the number 4, the good part is dropped as well.
            EXPECT_TRUE(!s->declared && s->parts.empty()) << c.json;
        }
    }
}

}  // namespace
}  // namespace kerb
