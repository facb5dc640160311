/*
 * Runs the sliding HUD panel and the two self-removing text effects in a simulated world. Each
 * test gets its object from a fixture helper, starts the effect or lets it start by itself,
 * advances time with Seconds or Frames, and reads back position, colour or whether the object
 * still exists. The expected numbers follow from elapsed game time, so each wait counts on top of
 * the ones before it.
 */
#include <gtest/gtest.h>

#include "engine/ui/widgets.h"
#include "hud/expanding_messages.h"
#include "hud/floating_messages.h"
#include "hud/translating_panel.h"
#include "tests/support/test_world.h"

namespace kerb {
namespace {

using test::TestWorld;

// Allows 0.05 units for rounding in summed frame steps; checks that demand an exact resting
// position use EXPECT_EQ instead.
#define EXPECT_AT(a, b) EXPECT_LT(glm::distance(a, b), 0.05f) << "at y " << (a).y

class PanelsTest : public TestWorld {
  protected:
    // The object stays switched off until the fields are set, so that enabling it already sees the
    // delay and the immediate-start flag.
    TranslatingPanel* MakePanel(float delay = 0, bool immediately = false) {
        SceneObject* hudRoot = Create("HUD");
        SceneObject* o = Create("Panel", hudRoot);
        o->SetActive(false);
        auto* p = o->AddComponent<TranslatingPanel>();
        p->delayBeforeHide = delay;
        p->movingImmediatly = immediately;
        o->SetActive(true);
        return p;
    }
    Vec3 Pos(TranslatingPanel* p) { return p->gameObject().localPosition(); }
};

TEST_F(PanelsTest, SlideInTakesSixTenthsOfASecondFromSixtyAbove) {
    TranslatingPanel* p = MakePanel();
    p->gameObject().SetLocalPosition(Vec3(0, 12, 0));  // wherever it is, it starts above
    p->Show(true);
    EXPECT_AT(Pos(p), Vec3(0, 60, 0));
    // Sixty units in 0.6 s is 100 units per second, so 0.3 s leaves 60 - 30 = 30.
    Seconds(0.3f);
    EXPECT_AT(Pos(p), Vec3(0, 30, 0));
    EXPECT_TRUE(p->isMoving);
    Seconds(0.3f);
    // One more frame finishes the slide if the summed steps fall just short of 0.6 s.
    Frames(1);
    EXPECT_EQ(Pos(p), Vec3(0, 0, 0));
    EXPECT_FALSE(p->isMoving);
}

TEST_F(PanelsTest, WithoutAPositiveSpeedThePanelStaysWhereItsSlideBegins) {
    for (float speed : {0.0f, -50.0f}) {
        TranslatingPanel* p = MakePanel();
        p->speed = speed;
        p->Show(true);
        Seconds(1);
        EXPECT_EQ(Pos(p), Vec3(0, 60, 0)) << "speed " << speed;
        EXPECT_TRUE(p->isMoving) << "speed " << speed;
    }
}

TEST_F(PanelsTest, SlideOutWaitsItsDelayAndStaysSwitchedOn) {
    TranslatingPanel* p = MakePanel(2);
    p->Show(false);
    // Just short of the 2 s delay; the next wait spends 0.1 s finishing it and 0.3 s sliding,
    // which gives 30.
    Seconds(1.9f);
    EXPECT_EQ(Pos(p), Vec3(0, 0, 0));
    EXPECT_FALSE(p->isMoving);
    Seconds(0.1f + 0.3f);
    EXPECT_AT(Pos(p), Vec3(0, 30, 0));
    Seconds(0.4f);
    EXPECT_EQ(Pos(p), Vec3(0, 60, 0));
    EXPECT_TRUE(p->gameObject().activeSelf());
}

TEST_F(PanelsTest, NothingAdvancesWhileTheCityIsPaused) {
    TranslatingPanel* slide = MakePanel();
    TranslatingPanel* hide = MakePanel(0.5f);
    slide->Show(true);
    hide->Show(false);
    world.SetTimeScale(1e-9f);
    Seconds(5);
    EXPECT_AT(Pos(slide), Vec3(0, 60, 0));
    EXPECT_EQ(Pos(hide), Vec3(0, 0, 0));
    world.SetTimeScale(1);
    // The hiding panel needs its 0.5 s delay plus 0.6 s of sliding, 1.1 s together.
    Seconds(1.2f);
    EXPECT_EQ(Pos(slide), Vec3(0, 0, 0));
    EXPECT_AT(Pos(hide), Vec3(0, 60, 0));
}

TEST_F(PanelsTest, AWaitingSlideOutIsNotCancelledByALaterSlideIn) {
    TranslatingPanel* p = MakePanel(1);
    p->Show(false);
    Seconds(0.5f);
    p->Show(true);
    Seconds(0.6f);  // the slide-out begins at 1 s and replaces the slide-in
    // At 1.8 s in total the slide-out has had 0.8 s, more than its 0.6 s.
    Seconds(0.7f);
    EXPECT_EQ(Pos(p), Vec3(0, 60, 0));
}

TEST_F(PanelsTest, EnabledWithMovingImmediatelySlidesInByItself) {
    TranslatingPanel* p = MakePanel(0, true);
    EXPECT_AT(Pos(p), Vec3(0, 60, 0));
    EXPECT_TRUE(p->isMoving);
    Seconds(0.7f);
    EXPECT_EQ(Pos(p), Vec3(0, 0, 0));
}

class TextEffectsTest : public TestWorld {
  protected:
    template <class T>
    T* MakeText(Color textColor) {
        SceneObject* o = Create("Msg", Create("Canvas"));
        // An offset start shows that the effects set their own position: x reads 0 afterwards.
        o->SetLocalPosition(Vec3(40, 50, 0));
        o->AddComponent<Text>()->color = textColor;
        return o->AddComponent<T>();
    }
};

TEST_F(TextEffectsTest, ExpandingTextGrowsFadesAtHalfPerSecondAndIsRemovedAfterTwoSeconds) {
    auto* m = MakeText<ExpandingMessages>(Color::White());
    m->color = Color{0, 1, 0, 1};
    SceneObject* o = &m->gameObject();
    ObjectRef ref(o);
    Seconds(1);
    EXPECT_EQ(o->localPosition(), Vec3(0));
    // Growth of 100 per second on top of the initial 1; the tolerance of 2 equals 0.02 s of
    // growth.
    EXPECT_NEAR(o->localScale().x, 1 + 100, 2);
    EXPECT_NEAR(o->localScale().z, 1 + 100, 2);
    Color c = o->GetComponent<Text>()->color;
    EXPECT_EQ(c.g, 1);  // the field's colour, not the text's own
    EXPECT_EQ(c.r, 0);
    EXPECT_NEAR(c.a, 0.5f, 0.02f);
    Seconds(0.95f);
    EXPECT_TRUE(ref);
    Seconds(0.1f);
    EXPECT_FALSE(ref);
}

TEST_F(TextEffectsTest, FloatingTextRisesKeepsItsColourFadesInOneSecondAndIsRemovedAfterTwo) {
    auto* m = MakeText<FloatingMessages>(Color{1, 0, 0, 1});
    SceneObject* o = &m->gameObject();
    ObjectRef ref(o);
    Seconds(1);
    EXPECT_NEAR(o->localPosition().y, 100, 2);
    EXPECT_EQ(o->localPosition().x, 0);
    Color c = o->GetComponent<Text>()->color;
    EXPECT_EQ(c.r, 1);
    EXPECT_NEAR(c.a, 0, 0.02f);
    Seconds(0.95f);
    EXPECT_TRUE(ref);
    EXPECT_LT(o->GetComponent<Text>()->color.a, 0);  // below zero: invisible, still there
    Seconds(0.1f);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace kerb
