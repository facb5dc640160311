// The HUD as a player sees it: widgets drawn where the pointer finds them.
#include <filesystem>

#include "app/runner.h"
#include "app/script.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_layout.h"
#include "tests/desktop/desktop_fixture.h"

namespace kerb::desktop::test {
namespace {

// Checks the HUD by its pixels: the drawing tests start a scene, step frames, draw, then sample
// colours at canvas rectangles, mostly those the layout gives for a widget, so a widget drawn
// elsewhere fails. Sampling reads the latest drawing, so whatever is to be compared must be copied
// before the next draw. Colour differences are summed over red, green and blue, ignoring alpha.
float Difference(Color a, Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

TEST_F(DesktopTest, MenuPlayButtonStandsOutFromTheBackgroundAndShowsItsLabel) {
    StartGame("Menu");
    Frames(2);
    Draw();
    SavePng("menu.png");
    SceneObject* play = world().FindAny("Canvas/Buttons/BtnPlay");
    ASSERT_TRUE(play);
    UiRect r = WidgetRect(*play, CanvasSize({kWidth, kHeight}));
    Color background = Mean({{0, 0}, {40, 40}});
    Color button = Mean(r);
    // The sum over three channels must pass 0.15, which an even shift of just over 0.05 per
    // channel does.
    EXPECT_GT(Difference(button, background), 0.15f);
    // The label's letters are light on the button: its middle is brighter than its edge.
    Color middle = Mean({r.Center() - Vec2(40, 10), r.Center() + Vec2(40, 10)});
    // The strip runs from 4 to 30 units inside the left side, short of the label in the middle.
    Color edgeStrip = Mean({{r.min.x + 4, r.min.y + 4}, {r.min.x + 30, r.max.y - 4}});
    EXPECT_GT(middle.r + middle.g + middle.b, edgeStrip.r + edgeStrip.g + edgeStrip.b + 0.1f);
}

// The keyboard's and pad's focus is a bright rim round the button, which itself looks as
// it did.
TEST_F(DesktopTest, FocusOutlineRimsTheButtonAndLeavesItAsItWas) {
    StartGame("Menu");
    Frames(2);
    SceneObject* play = world().FindAny("Canvas/Buttons/BtnPlay");
    ASSERT_TRUE(play);
    UiRect r = WidgetRect(*play, CanvasSize({kWidth, kHeight}));
    // Samples a band 3 units wide, from 4 to 7 outside the left side, and stops 10 short of the
    // top and bottom to keep off the corners.
    UiRect left{{r.min.x - 7, r.min.y + 10}, {r.min.x - 4, r.max.y - 10}};
    UiRect inside{r.min + Vec2(6), r.max - Vec2(6)};
    Draw();
    Color plainLeft = Mean(left), plainInside = Mean(inside);
    Draw(&r);
    SavePng("menu_focus.png");
    Color rim = Mean(left);
    EXPECT_GT(rim.r, 0.8f);
    EXPECT_GT(rim.g, 0.6f);
    EXPECT_LT(rim.b, 0.4f);
    EXPECT_GT(Difference(rim, plainLeft), 0.5f);
    EXPECT_LT(Difference(Mean(inside), plainInside), 0.01f);
}

TEST_F(DesktopTest, MissingFontFallsBackToPlainLettersWithAWarning) {
    HudRenderer plain;
    std::string error;
    ASSERT_TRUE(plain.Init(error, "/nonexistent/font.ttf")) << error;
    EXPECT_TRUE(plain.font().fallback());
    EXPECT_GT(plain.font().Width("Play", 28), 20);
    bool warned = false;
    for (auto& l : Log::Lines())
        warned = warned ||
                 l.text == "Font /nonexistent/font.ttf cannot be read: the HUD uses a plain font";
    EXPECT_TRUE(warned);
}

}  // namespace
}  // namespace kerb::desktop::test

namespace kerb::desktop::test {
namespace {

class CityHudTest : public DesktopTest {
  protected:
    void Run(const std::string& lines) {
        app::Script s;
        ASSERT_FALSE(app::ParseScript(lines, "city", s));
        ASSERT_EQ(app::Runner(world(), s, stderr).Run(), 0) << lines;
    }
    UiRect Box(const std::string& path) {
        SceneObject* o = world().FindAny(path);
        EXPECT_TRUE(o) << path;
        return o ? WidgetRect(*o, CanvasSize({kWidth, kHeight})) : UiRect{};
    }
    // Copies the red, green and blue bytes of a canvas rectangle from the last drawing. Canvas y
    // runs up while the picture's rows run down, so y = 0 reads row kHeight - 1. The rectangle
    // must lie within the picture, and its max edges are left out.
    std::vector<uint8_t> Crop(UiRect r) {
        std::vector<uint8_t> out;
        for (int y = int(r.min.y); y < int(r.max.y); ++y)
            for (int x = int(r.min.x); x < int(r.max.x); ++x)
                for (int c = 0; c < 3; ++c)
                    out.push_back(pixels_[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4 + c]);
        return out;
    }
};

TEST_F(CityHudTest, MoneyTextPixelsChangeAfterAnAward) {
    StartGame("City");
    Frames(10);
    Draw();
    UiRect money = Box("Canvas/Money");
    auto before = Crop(money);
    Run("call #MAIN GameController.AddMoney 750\nrun 0.1\n");
    Draw();
    SavePng("city_hud.png");
    EXPECT_NE(Crop(money), before);
}

TEST_F(CityHudTest, SlidingPanelIsDrawnAtDifferentPlacesAtTwoFrames) {
    StartGame("City");
    Frames(10);
    SceneObject* panel = world().FindAny("Canvas/MissionGui0");
    ASSERT_TRUE(panel);
    panel->SetActive(true);
    Run("call Canvas/MissionGui0 TranslatingPanel.Show true\nframes 10\n");
    // Canvas y grows upward, so the lower min.y expected 20 frames later means the panel is
    // sliding down.
    float first = Box("Canvas/MissionGui0").min.y;
    Draw();
    // A fixed strip, not the panel's own box, so that both crops cover the same pixels and differ
    // by what moved.
    UiRect strip{{400, 600}, {880, 720}};
    auto early = Crop(strip);
    Frames(20);
    Draw();
    EXPECT_LT(Box("Canvas/MissionGui0").min.y, first);
    EXPECT_NE(Crop(strip), early);
}

}  // namespace
}  // namespace kerb::desktop::test
