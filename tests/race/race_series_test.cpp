// The race series as the player goes through it: start button, brief, gold, award, next race,
// restart, cancel and the end of the series.
#include "engine/scene/scene_loader.h"
#include "tests/race/race_scene.h"

namespace kerb::test {
namespace {

class RaceSeries : public RaceScene {};

TEST_F(RaceSeries, OneWholeRace) {
    BuildScene({{250, "Gold", true, 60, 3}, {400, "Bars", true, 0, 2}});
    EXPECT_EQ(store().GetInt("current_mission", -1), 0);  // written before any race
    EXPECT_TRUE(Running());

    // The start button comes after the delay between races.
    Seconds(kDelay - 0.2f);
    EXPECT_FALSE(On(startButton));
    Seconds(0.3f);
    ASSERT_TRUE(On(startButton));

    // The brief freezes play: time scale exactly 0 and sound paused, while real time passes.
    ASSERT_TRUE(Click(startButton));
    EXPECT_FALSE(On(startButton));
    EXPECT_TRUE(Frozen());
    EXPECT_TRUE(On(brief));
    EXPECT_FALSE(On(pedals));
    EXPECT_FALSE(On(moneyT));
    EXPECT_EQ(briefText->text(), "Race 0: collect the gold");
    const double frozenAt = world.time();
    Seconds(3);
    EXPECT_EQ(world.time(), frozenAt);
    EXPECT_FALSE(On(content[0]));

    // OK: time runs at once, sound 0.1 s later; the race content and its status line come on.
    ASSERT_TRUE(Click(okButton));
    EXPECT_EQ(world.timeScale(), 1.0f);
    EXPECT_TRUE(world.audio().paused());
    EXPECT_FALSE(On(brief));
    EXPECT_TRUE(On(pedals));
    EXPECT_TRUE(On(moneyT));
    EXPECT_TRUE(On(status));
    EXPECT_TRUE(On(timerT));  // outTime 60
    EXPECT_TRUE(On(content[0]));
    EXPECT_TRUE(On(countdown));
    EXPECT_EQ(gui->StatusText(), "Gold 0  / 3");
    Seconds(0.05f);
    EXPECT_TRUE(world.audio().paused());
    Seconds(0.1f);
    EXPECT_TRUE(Running());

    CollectGold(0, 0);
    EXPECT_EQ(gui->StatusText(), "Gold 1  / 3");
    CollectGold(0, 1);
    CollectGold(0, 2);
    EXPECT_EQ(gui->StatusText(), "Gold 3  / 3");
    EXPECT_EQ(missions->goldFinded, 3);

    // Won one second after the last piece: award with the coin sound, content off.
    Seconds(0.9f);
    EXPECT_EQ(money->money, 0);
    EXPECT_TRUE(On(content[0]));
    Seconds(0.2f);
    EXPECT_EQ(money->money, 250);
    EXPECT_EQ(store().GetInt("money", 0), 250);
    EXPECT_EQ(CoinPlays(), 1);
    EXPECT_FALSE(On(content[0]));
    EXPECT_TRUE(On(winLabel));
    EXPECT_FALSE(On(countdown));  // won before it ended: the label stands where it counted
    EXPECT_EQ(missions->goldFinded, 0);
    EXPECT_EQ(missions->curMission, 1);
    EXPECT_EQ(store().GetInt("current_mission", -1), 1);

    // The win label, timer and status line go 5 s later; the next race after the delay.
    Seconds(4.8f);
    EXPECT_TRUE(On(winLabel));
    Seconds(0.3f);
    EXPECT_FALSE(On(winLabel));
    EXPECT_FALSE(On(timerT));
    EXPECT_FALSE(On(status));
    EXPECT_FALSE(On(startButton));
    Seconds(kDelay - 5.2f - 0.2f);
    EXPECT_FALSE(On(startButton));
    Seconds(0.4f);
    ASSERT_TRUE(On(startButton));

    // The second race: no timer (outTime 0), its own gold count.
    Click(startButton);
    EXPECT_EQ(briefText->text(), "Race 1: collect the gold");
    Click(okButton);
    EXPECT_FALSE(On(timerT));
    EXPECT_EQ(gui->StatusText(), "Bars 0  / 2");
}

TEST_F(RaceSeries, BriefCancelBringsTheStartButtonBackAtOnce) {
    BuildScene({{}});
    Seconds(kDelay + 0.1f);
    Click(startButton);
    ASSERT_TRUE(Click(cancelButton));
    EXPECT_TRUE(On(startButton));
    EXPECT_FALSE(On(brief));
    EXPECT_FALSE(On(status));
    EXPECT_FALSE(On(content[0]));
    EXPECT_EQ(world.timeScale(), 1.0f);
    Seconds(0.15f);
    EXPECT_TRUE(Running());
}

TEST_F(RaceSeries, RestartPaysNothingAndCountsFromZeroAgain) {
    BuildScene({{250, "Gold", true, 30, 3}});
    Seconds(kDelay + 0.1f);
    Click(startButton);
    Click(okButton);
    CollectGold(0, 0);
    CollectGold(0, 1);
    EXPECT_FALSE(On(content[0]->GetChild(0)));
    content[0]->GetChild(2)->GetComponent<Renderer>()->SetEnabled(false);  // hid its mesh

    gui->ShowMissionTimeIsOut();
    EXPECT_TRUE(Frozen());
    ASSERT_TRUE(Click(restartButton));
    EXPECT_TRUE(Running());
    EXPECT_FALSE(On(menuTimeIsOut));
    EXPECT_TRUE(On(content[0]));
    for (SceneObject* piece : content[0]->children())
        EXPECT_TRUE(On(piece)) << piece->name();
    EXPECT_TRUE(content[0]->GetChild(2)->GetComponent<Renderer>()->enabled());
    EXPECT_EQ(gui->StatusText(), "Gold 0  / 3");
    EXPECT_EQ(missions->goldFinded, 0);
    EXPECT_EQ(course[0]->goldFinded, 0);
    EXPECT_EQ(missions->curMission, 0);

    // The full count is needed again.
    CollectGold(0, 0);
    CollectGold(0, 1);
    Seconds(2);
    EXPECT_EQ(money->money, 0);
    CollectGold(0, 2);
    Seconds(1.1f);
    EXPECT_EQ(money->money, 250);
}

TEST_F(RaceSeries, TimeLimitRunsDownInGameTimeIntoTheTimeOutPanel) {
    BuildScene({{250, "Gold", true, 20, 3}, {100, "Gold", true, 0, 1}});
    Text* clock = timerT->AddComponent<Text>();
    Seconds(kDelay + 0.1f);
    Click(startButton);
    Click(okButton);
    EXPECT_EQ(clock->text(), "TIME 0:20");
    Seconds(10.5f);
    EXPECT_EQ(clock->text(), "TIME 0:10");
    gui->Paused();
    Seconds(30);  // frozen: the limit holds
    gui->Unpaused();
    Seconds(9.3f);
    EXPECT_FALSE(On(menuTimeIsOut));
    Seconds(0.3f);
    EXPECT_TRUE(On(menuTimeIsOut));
    EXPECT_TRUE(Frozen());
    EXPECT_EQ(clock->text(), "TIME 0:00");

    // Restarted, the whole limit again; won inside it, the clock stops.
    ASSERT_TRUE(Click(restartButton));
    EXPECT_EQ(clock->text(), "TIME 0:20");
    for (int g = 0; g < 3; ++g)
        CollectGold(0, g);
    Seconds(1.1f);
    EXPECT_EQ(money->money, 250);
    Seconds(30);
    EXPECT_FALSE(On(menuTimeIsOut));

    // A race without a limit never runs out.
    ASSERT_TRUE(On(startButton));
    Click(startButton);
    Click(okButton);
    Seconds(120);
    EXPECT_FALSE(On(menuTimeIsOut));
    EXPECT_TRUE(Running());
}

TEST_F(RaceSeries, CancelOffersTheSameRaceAfterTheDelay) {
    BuildScene({{250, "Gold", true, 30, 3}, {}});
    Seconds(kDelay + 0.1f);
    Click(startButton);
    Click(okButton);
    CollectGold(0, 0);
    gui->ShowMissionTimeIsOut();
    ASSERT_TRUE(Click(abandonButton));
    EXPECT_TRUE(Running());
    EXPECT_FALSE(On(menuTimeIsOut));
    EXPECT_FALSE(On(content[0]));
    EXPECT_FALSE(On(status));
    EXPECT_FALSE(On(timerT));
    EXPECT_FALSE(On(winLabel));
    EXPECT_EQ(missions->goldFinded, 0);
    EXPECT_FALSE(On(startButton));
    Seconds(kDelay + 0.1f);
    ASSERT_TRUE(On(startButton));
    Click(startButton);
    EXPECT_EQ(briefText->text(), "Race 0: collect the gold");
    EXPECT_EQ(store().GetInt("current_mission", -1), 0);
    EXPECT_EQ(money->money, 0);
}

TEST_F(RaceSeries, CancelInTheSecondAfterTheLastPieceIsNoWin) {
    BuildScene({{250, "Gold", true, 0, 1}, {}});
    Seconds(kDelay + 0.1f);
    Click(startButton);
    Click(okButton);
    CollectGold(0, 0);
    Seconds(0.5f);
    gui->ShowMissionTimeIsOut();
    Click(abandonButton);
    Seconds(2);
    EXPECT_EQ(money->money, 0);
    EXPECT_EQ(missions->curMission, 0);
    EXPECT_FALSE(On(winLabel));
}

// Restart switches the content off and on within one call: the pending win must not survive
// it, and the dropped one must not keep a later full run from winning, once.
TEST_F(RaceSeries, RestartOrCancelInTheSecondAfterTheLastPieceThenAFullRunWinsOnce) {
    for (bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "cancel");
        store().DeleteAll();
        const std::vector<SceneObject*> old = world.roots();
        for (SceneObject* r : old)
            world.Destroy(r);
        world.FlushDestroys();
        content.clear();
        course.clear();
        BuildScene({{250, "Gold", true, 0, 1}, {}});
        Seconds(kDelay + 0.1f);
        Click(startButton);
        Click(okButton);
        CollectGold(0, 0);
        Seconds(0.5f);
        gui->ShowMissionTimeIsOut();
        ASSERT_TRUE(Click(restart ? restartButton : abandonButton));
        Seconds(2);
        EXPECT_EQ(money->money, 0);
        EXPECT_EQ(missions->curMission, 0);
        if (!restart) {
            Seconds(kDelay);
            ASSERT_TRUE(Click(startButton));
            Click(okButton);
        }
        ASSERT_TRUE(On(content[0]));
        EXPECT_TRUE(On(content[0]->GetChild(0)));
        CollectGold(0, 0);
        Seconds(1.1f);
        EXPECT_EQ(money->money, 250);
        EXPECT_EQ(missions->curMission, 1);
        Seconds(3);
        EXPECT_EQ(money->money, 250);
    }
}

TEST_F(RaceSeries, FinishedSeriesNeverOffersAnotherRace) {
    BuildScene({{100, "Gold", false, 0, 1}}, 0);
    Seconds(kDelay + 0.1f);
    Click(startButton);
    Click(okButton);
    EXPECT_EQ(gui->StatusText(), "");  // showStatus false: the line stays empty
    CollectGold(0, 0);
    EXPECT_EQ(gui->StatusText(), "");
    Seconds(1.1f);
    EXPECT_EQ(money->money, 100);
    EXPECT_EQ(store().GetInt("current_mission", -1), 1);
    Seconds(3 * kDelay);
    EXPECT_FALSE(On(startButton));
}

class LaterVisit : public RaceScene {};

TEST_F(LaterVisit, StoredProgressDecidesTheRaceOffered) {
    struct Case {
        int stored;  // -1: nothing stored
        int sceneStart;
        bool offered;
        int curMission;
    };
    const Case cases[] = {
        {-1, 1, true, 1},  // the scene's start value, saved at once
        {1, 0, true, 1},   // the stored race wins over the scene's
        {2, 0, false, 2},  // finished series: nothing is ever offered
        {-5, 0, true, 0},  // a damaged value starts the series from the top
        {9, 0, false, 2},  // past the end: finished
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Log::Clear();
        // A new visit: the scene is built again over the saved state.
        const std::vector<SceneObject*> old = world.roots();
        for (SceneObject* r : old)
            world.Destroy(r);
        world.FlushDestroys();
        store().DeleteAll();
        if (c.stored != -1) store().SetInt("current_mission", c.stored);
        content.clear();
        course.clear();
        BuildScene({{}, {}}, c.sceneStart);
        EXPECT_EQ(missions->curMission, c.curMission);
        if (c.stored == -1) {
            EXPECT_EQ(store().GetInt("current_mission", -1), c.sceneStart);
        }
        Seconds(kDelay + 0.1f);
        EXPECT_EQ(On(startButton), c.offered);
        EXPECT_EQ(Warnings().empty(), c.stored >= -1 && c.stored <= 2);
    }
}

TEST_F(RaceSeries, RaceOperationsAfterTheLastRaceAreRefused) {
    BuildScene({{100, "Gold", true, 0, 1}});
    Seconds(kDelay + 0.1f);
    Click(startButton);
    Click(okButton);
    CollectGold(0, 0);
    Seconds(1.1f);
    ASSERT_EQ(missions->curMission, 1);
    Log::Clear();
    for (const char* op :
         {"ShowMission", "StartMission", "RestartRace", "CancelRace", "MissionComplete"})
        missions->Call(op);
    // Restart and cancel with no race running do nothing, silently: the pause menu offers
    // them at any time.
    EXPECT_EQ(Warnings().size(), 3u);
    EXPECT_TRUE(Logged("Missions.ShowMission on \"Missions\": no race 1 (the series has 1)"));
    EXPECT_TRUE(Running());
    EXPECT_FALSE(On(content[0]));
    EXPECT_EQ(money->money, 100);
    EXPECT_EQ(store().GetInt("current_mission", -1), 1);
}

// The series as a scene file gives it: one record per race.
constexpr const char* kRaceSceneFile = R"({
  "objects": [
    {"name": "Bank", "components": [{"type": "PlayerMoney", "fields": {"withSound": true}}]},
    {"name": "GUIController", "tag": "GUIController",
     "components": [{"type": "GUIController", "fields": {
       "missionStatus": "GUIController/Status", "buttonStartMission": "GUIController/Start",
       "brief": "GUIController/Brief", "briefText": "GUIController/Brief/Text",
       "delayBetweenMissions": 2}}],
     "children": [
       {"name": "Status", "active": false, "components": [{"type": "Text"}]},
       {"name": "Start", "active": false, "components": [
         {"type": "Button", "fields": {"onClick": [{"target": "GUIController/Start", "op": "ButtonClick"}]}},
         {"type": "StartMission", "fields": {"missions": "Missions"}}]},
       {"name": "Brief", "active": false, "children": [
         {"name": "Text", "components": [{"type": "Text"}]},
         {"name": "Ok", "components": [
           {"type": "Button", "fields": {"onClick": [{"target": "GUIController/Brief/Ok", "op": "ButtonClick"}]}},
           {"type": "BriefOk", "fields": {"missions": "Missions"}}]}]}]},
    {"name": "Missions", "components": [{"type": "Missions", "fields": {
      "guiController": "GUIController", "money": "Bank",
      "mission": [{"briefPic": null, "briefText": "Two bars in the docks", "missionPrefab": "Race0",
                   "award": 500, "preface": "Bars", "showStatus": true, "outTime": 0}]}}]},
    {"name": "Race0", "active": false, "components": [{"type": "CheckPoints"}],
     "children": [{"name": "Bar0", "tag": "Stuff"}, {"name": "Bar1", "tag": "Stuff"}]}
  ]
})";

TEST_F(RaceSeries, SeriesFromSceneDataPlays) {
    const SceneLoadResult r = SceneLoader::BuildText(world, kRaceSceneFile, "race.json");
    ASSERT_TRUE(r.ok()) << r.Summary();
    Frames(1);
    auto* m = world.FindObjectOfType<Missions>();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->mission.size(), 1u);
    EXPECT_EQ(m->mission[0].missionPrefab.get(), world.FindAny("Race0"));
    EXPECT_EQ(m->mission[0].award, 500);

    Seconds(2.1f);
    ASSERT_TRUE(Click(world.Find("GUIController/Start")));
    EXPECT_EQ(world.Find("GUIController/Brief/Text")->GetComponent<Text>()->text(),
              "Two bars in the docks");
    ASSERT_TRUE(Click(world.Find("GUIController/Brief/Ok")));
    auto* gold = world.Find("Race0")->GetComponent<CheckPoints>();
    auto* status = world.Find("GUIController/Status")->GetComponent<Text>();
    EXPECT_EQ(status->text(), "Bars 0  / 2");
    gold->Call("GoldFind");
    gold->Call("GoldFind");
    EXPECT_EQ(status->text(), "Bars 2  / 2");
    Seconds(1.1f);
    EXPECT_EQ(world.Find("Bank")->GetComponent<PlayerMoney>()->money, 500);
    EXPECT_EQ(store().GetInt("current_mission", -1), 1);
}

TEST_F(RaceSeries, RaceRecordsMissingAMemberAreRefused) {
    std::string text = kRaceSceneFile;
    const std::string member = R"("outTime": 0)";
    text.replace(text.find(member) - 2, member.size() + 2, "");
    const SceneLoadResult r = SceneLoader::BuildText(world, text, "race.json");
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.Summary().find("Missions.mission: item 0: missing member \"outTime\""),
              std::string::npos)
        << r.Summary();
    EXPECT_EQ(world.Find("Missions"), nullptr);
}

TEST_F(RaceSeries, EmptySeriesShowsNoStartButton) {
    BuildScene({});
    Seconds(kDelay + 1);
    EXPECT_FALSE(On(startButton));
    EXPECT_EQ(store().GetInt("current_mission", -1), 0);
}

}  // namespace
}  // namespace kerb::test
