/*
 * Checks that a broken rule is reported with its exact text, and that sound states, or ones
 * already damaged at the start, raise nothing. The tests build a checker on a world, change that
 * world and read Check(), where nullopt means the rules hold. Order matters: what the store and
 * log hold when the checker is built is its starting point, so a bad value written before that is
 * not reported, while the same kind of value written later is.
 */
#include "app/invariants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/game_controller.h"
#include "core/utilities.h"
#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "engine/ui/widgets.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

class InvariantsTest : public TestWorld {};

// Each case breaks one rule after the checker has seen a sound state, and names it.
TEST_F(InvariantsTest, EachBrokenRuleIsNamed) {
    struct Case {
        const char* name;
        std::function<void(World&)> breakIt;
        const char* says;
    };
    const Case cases[] = {
        {"error line", [](World&) { Log::Error("boom"); }, "error log line \"boom\""},
        {"NaN", [](World& w) { w.Find("Car")->SetPosition(Vec3(std::nanf(""), 0, 0)); },
         "object \"Car\" has a placement that is not a number"},
        {"balance", [](World& w) { w.store().SetInt("Money", -7000); },
         "saved balance \"Money\" fell to -7000"},
        {"check value", [](World& w) { w.store().SetInt("money", 99); },
         "saved check value of \"money\" does not match its value 99"},
        {"paused, no button",
         [](World& w) {
             // A button that is up would make the pause acceptable, so it goes off before time
             // stops. No scene is loaded here, so the scene's name is empty and the expected text
             // has two spaces in a row.
             w.Find("Button")->SetActive(false);
             w.SetTimeScale(0);
         },
         "time scale 0 in scene  with no button up to resume it"},
        {"pause flag while running",
         [](World& w) { w.Find("Hub")->GetComponent<GameController>()->isPause = true; },
         "\"Hub\" is paused while time runs"},
    };
    for (const auto& c : cases) {
        // A fresh world for each case keeps one broken rule from showing up in the next.
        World w;
        // "money" and "Money" are separate keys: the first needs an MD5 check value beside it, the
        // second is judged as a balance.
        w.store().SetInt("money", 5);
        w.store().SetString(Utilities::moneyVerifyField, Utilities::Md5Sum("5"));
        w.store().SetInt("Money", 0);
        w.CreateObject("Car", nullptr);
        w.CreateObject("Button", nullptr)->AddComponent<Button>();
        w.CreateObject("Hub", nullptr)->AddComponent<GameController>();
        w.Step(1.0f / 60);
        app::Invariants invariants(w);
        EXPECT_EQ(invariants.Check(), std::nullopt) << c.name;
        c.breakIt(w);
        // A break that goes unreported becomes "holds", which matches none of the expected texts.
        EXPECT_EQ(invariants.Check().value_or("holds"), c.says) << c.name;
    }
}

TEST_F(InvariantsTest, PausedWithAButtonUpAndMatchingSavesHold) {
    Create("Button")->AddComponent<Button>();
    app::Invariants invariants(world);
    world.SetTimeScale(1e-9f);
    world.store().SetInt("money", 40);
    world.store().SetString(Utilities::moneyVerifyField, Utilities::Md5Sum("40"));
    world.store().SetInt("Money", 12);
    EXPECT_EQ(invariants.Check(), std::nullopt);
}

// A save damaged before the run is the loader's matter; only what changes is judged.
TEST_F(InvariantsTest, StateFromBeforeTheRunIsNotJudged) {
    world.store().SetInt("money", 77);  // no check value
    world.store().SetInt("Money", -5);
    Log::Error("before");
    app::Invariants invariants(world);
    EXPECT_EQ(invariants.Check(), std::nullopt);
    world.store().SetInt("Money", -4);  // a reward on a negative balance
    EXPECT_EQ(invariants.Check(), std::nullopt);
}

}  // namespace
}  // namespace kerb::test
