/*
 * Tests the city overlay's controller by calling it and reading the pieces it drives: which panels
 * are on, what the texts say and what colour the money has. Each test starts from a full set of
 * pieces, wired while the controller is off and given one frame to start. The flash tests move
 * game time forward and expect the money to return to green, its colour before the controller
 * became active. Some calls go by name, through SendMessage or StartRoutine, as well as directly.
 */
#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "engine/ui/widgets.h"
#include "hud/gui_controller.h"
#include "tests/support/test_world.h"

namespace kerb {
namespace {

using test::TestWorld;

constexpr Color kFlash{1, 0, 0, 0.5f};

class GuiControllerTest : public TestWorld {
  protected:
    GuiController* gui = nullptr;
    Text* money = nullptr;
    // Needs hudRoot, which SetUp therefore creates before the first piece.
    SceneObject* Piece(const char* name, bool on = true) {
        SceneObject* o = Create(name, hudRoot);
        o->SetActive(on);
        return o;
    }
    SceneObject* hudRoot = nullptr;

    // The city overlay with every piece the scene gives it.
    void SetUp() override {
        hudRoot = Create("HUD");
        // The controller sits beside the overlay, not above it, so switching it off leaves the
        // text objects on and their colour can still be checked.
        SceneObject* hub = Create("Hub");
        hub->SetActive(false);
        gui = hub->AddComponent<GuiController>();
        gui->selectControl = Piece("SelectControl");
        gui->controlGUI1 = Piece("Tilt", false);
        gui->controlGUI2 = Piece("Arrows", false);
        gui->controlGUI3 = Piece("Wheel", false);
        gui->btnPause = Piece("BtnPause");
        gui->pauseGui = Piece("PausePanel", false);
        gui->winGui = Piece("WinPanel", false);
        gui->rewardAmount = Piece("Reward");
        gui->rewardAmount->AddComponent<Text>();
        gui->moneyTxt = Piece("Money");
        money = gui->moneyTxt->AddComponent<Text>();
        // Set before the controller is switched on, so that it can take green as the colour to
        // return to.
        money->color = Color::Green();
        gui->timerTxt = Piece("Timer");
        gui->timerTxt->AddComponent<Text>();
        SceneObject* brief = Piece("Brief", false);
        gui->briefPic = Create("BriefPic", brief);
        gui->briefPic->AddComponent<Image>();
        gui->briefTxt = Create("BriefText", brief);
        gui->briefTxt->AddComponent<Text>();
        hub->SetActive(true);
        Frames(1);
    }
};

TEST_F(GuiControllerTest, PauseSwapsTheButtonForThePanel) {
    gui->Pause(true);
    EXPECT_FALSE(gui->btnPause->activeSelf());
    EXPECT_TRUE(gui->pauseGui->activeSelf());
    gui->Pause(false);
    EXPECT_TRUE(gui->btnPause->activeSelf());
    EXPECT_FALSE(gui->pauseGui->activeSelf());
}

TEST_F(GuiControllerTest, MoneyFlashLastsOneSecondOfGameTime) {
    gui->ShowMoney("$ 100");
    EXPECT_EQ(money->text(), "$ 100");
    EXPECT_EQ(money->color, Color::Green());

    gui->ShowMoney("$ 350", kFlash);
    EXPECT_EQ(money->text(), "$ 350");
    EXPECT_EQ(money->color, kFlash);
    // The two waits, 0.9 and then 1.1 seconds in all, lie on either side of the one-second end,
    // with room for the length of a frame.
    Seconds(0.9f);
    EXPECT_EQ(money->color, kFlash);
    Seconds(0.2f);
    EXPECT_EQ(money->color, Color::Green());
}

TEST_F(GuiControllerTest, FlashHoldsWhileTheCityIsPaused) {
    gui->ShowMoney("$ 1", kFlash);
    // Nearly stopped but not zero: five seconds at this scale add almost nothing to the flash's
    // one second of game time.
    world.SetTimeScale(1e-9f);
    Seconds(5);
    EXPECT_EQ(money->color, kFlash);
    world.SetTimeScale(1);
    Seconds(1.1f);
    EXPECT_EQ(money->color, Color::Green());
}

TEST_F(GuiControllerTest, OverlappingFlashesEndOnTheNormalColour) {
    Color blue{0, 0, 1, 1};
    gui->ShowMoney("$ 1", kFlash);
    Seconds(0.5f);
    // The first flash runs from 0 to 1 second, the second from 0.5 to 1.5. At 1.1 the money must
    // still be blue, and at 1.6 green: the second must not take the first one's colour for the
    // normal one.
    gui->ShowMoney("$ 2", blue);
    Seconds(0.6f);
    EXPECT_EQ(money->color, blue);  // the first flash has ended, the second still runs
    Seconds(0.5f);
    EXPECT_EQ(money->color, Color::Green());
    gui->ShowMoney("$ 3", kFlash);  // a later flash starts from the normal colour again
    Seconds(1.1f);
    EXPECT_EQ(money->color, Color::Green());
}

TEST_F(GuiControllerTest, FlashCutShortByTheHudGoingOffRestoresTheColour) {
    gui->ShowMoney("$ 1", kFlash);
    gui->gameObject().SetActive(false);
    // No time passes before this check, so the colour has to be restored by the switching off
    // itself.
    EXPECT_EQ(money->color, Color::Green());
    gui->gameObject().SetActive(true);
    gui->ShowMoney("$ 2", kFlash);
    Seconds(1.1f);
    EXPECT_EQ(money->color, Color::Green());
}

TEST_F(GuiControllerTest, ChangeColorStartsByName) {
    Color blue{0, 0, 1, 1};
    gui->StartRoutine("ChangeColor", Value(blue));
    // The colour is there before any frame has run; the routine does its first step when started.
    EXPECT_EQ(money->color, blue);
    Seconds(1.1f);
    EXPECT_EQ(money->color, Color::Green());
}

TEST_F(GuiControllerTest, WinPanelShowsThePlusSignedAward) {
    gui->ShowWinGui("250");
    EXPECT_TRUE(gui->winGui->activeSelf());
    EXPECT_EQ(gui->rewardAmount->GetComponent<Text>()->text(), "+250");
}

TEST_F(GuiControllerTest, BriefOpensItsPanelAndReplacesPictureAndText) {
    Sprite* first = world.assets().Add<Sprite>("brief1");
    Sprite* second = world.assets().Add<Sprite>("brief2");
    gui->ShowBrief(first, "Collect the boxes");
    gui->ShowBrief(second, "Deliver the parcel");
    // The panel is the parent of the picture and was created off, so showing a brief has to switch
    // it on.
    EXPECT_TRUE(gui->briefPic->parent()->activeSelf());
    EXPECT_EQ(gui->briefPic->GetComponent<Image>()->sprite, second);
    EXPECT_EQ(gui->briefTxt->GetComponent<Text>()->text(), "Deliver the parcel");
}

TEST_F(GuiControllerTest, ControlTypeShowsItsPanelAndHidesTheSelector) {
    const std::pair<int, SceneObject*> cases[] = {
        {0, gui->controlGUI1.get()}, {1, gui->controlGUI2.get()}, {2, gui->controlGUI3.get()}};
    for (auto [type, panel] : cases) {
        // Each choice hides the selector, so it is switched on again; otherwise later passes would
        // find it off from the first one.
        gui->selectControl->SetActive(true);
        gui->gameObject().SendMessage("SetControlType", Value(type), Receiver::Required);
        EXPECT_TRUE(panel->activeSelf()) << type;
        EXPECT_FALSE(gui->selectControl->activeSelf()) << type;
    }
}

TEST_F(GuiControllerTest, UnknownControlTypeChangesNothing) {
    // The valid types are 0 to 2, so 3 is the first number beyond them.
    gui->SetControlType(3);
    EXPECT_TRUE(gui->selectControl->activeSelf());
    EXPECT_FALSE(gui->controlGUI1->activeSelf());
    EXPECT_FALSE(gui->controlGUI2->activeSelf());
    EXPECT_FALSE(gui->controlGUI3->activeSelf());
}

TEST_F(GuiControllerTest, TextsShownBeforeTheFirstFrameStillArrive) {
    SceneObject* hub = Create("Hub2");
    hub->SetActive(false);
    auto* early = hub->AddComponent<GuiController>();
    // Shares the text objects of the first controller. No frame runs between switching this one on
    // and the calls, so they can't rely on anything done in a first frame.
    early->moneyTxt = gui->moneyTxt;
    early->timerTxt = gui->timerTxt;
    hub->SetActive(true);
    early->ShowMoney("$ 9");  // before its own first frame
    early->ShowTimer("05.50");
    EXPECT_EQ(money->text(), "$ 9");
    EXPECT_EQ(gui->timerTxt->GetComponent<Text>()->text(), "05.50");
}

}  // namespace
}  // namespace kerb
