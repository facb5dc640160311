// The HUD as a player sees it: widgets drawn where the pointer finds them.
#include <filesystem>

#include "engine/core/log.h"
#include "engine/ui/ui_layout.h"
#include "tests/desktop/desktop_fixture.h"

namespace kerb::desktop::test {
namespace {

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
    EXPECT_GT(Difference(button, background), 0.15f);
    // The label's letters are light on the button: its middle is brighter than its edge.
    Color middle = Mean({r.Center() - Vec2(40, 10), r.Center() + Vec2(40, 10)});
    Color edgeStrip = Mean({{r.min.x + 4, r.min.y + 4}, {r.min.x + 30, r.max.y - 4}});
    EXPECT_GT(middle.r + middle.g + middle.b, edgeStrip.r + edgeStrip.g + edgeStrip.b + 0.1f);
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
