// A race's course: gold pieces counted once and restored, ordered checkpoints and the finish.
#include "race/checkpoint_trigger.h"
#include "race/finish_trigger.h"
#include "race/start_race.h"
#include "tests/race/race_scene.h"

namespace kerb {

// Stands in beside the HUD to see the finish line's message.
struct RaceOverProbe : Component {
    int received = 0;
    void RaceOver() { ++received; }

    KERB_DECLARE(RaceOverProbe, KERB_OPS(RaceOver))
};

namespace test {
namespace {

class Course : public RaceScene {
  protected:
    FinishTrigger* finish = nullptr;
    std::vector<SceneObject*> gates;
    RaceOverProbe* probe = nullptr;
    Collider* car = nullptr;

    void BuildCourse(int checkpoints) {
        BuildScene({{}});
        probe = gui->gameObject().AddComponent<RaceOverProbe>();
        world.BeginBuilding();
        SceneObject* f = TriggerVolume("Finish", Vec3(0, 0, 500));
        finish = f->AddComponent<FinishTrigger>();
        finish->checkpoint.assign(size_t(checkpoints), false);
        for (int i = 0; i < checkpoints; ++i) {
            SceneObject* g = TriggerVolume("Checkpoint" + std::to_string(i),
                                           Vec3(100.0f * float(i + 1), 0, 500));
            g->AddComponent<CheckpointTrigger>()->id = i;
            gates.push_back(g);
        }
        world.EndBuilding();
        car = CarCollider("CarBody");
        Frames(1);
    }
};

TEST_F(Course, CheckpointsCountOnlyInTheirOrder) {
    BuildCourse(3);
    Drive(gates[0], car);
    Drive(gates[2], car);  // too early: forgotten
    Drive(gates[1], car);
    EXPECT_EQ(finish->checkpoint, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(finish->AllCheckPointsChecked());
    Drive(gates[2], car);
    EXPECT_EQ(finish->checkpoint, (std::vector<bool>{true, true, true}));

    // Other colliders leave the record alone.
    finish->checkpoint.assign(3, false);
    Drive(gates[0], CarCollider("Traffic", "Untagged"));
    EXPECT_EQ(finish->checkpoint, (std::vector<bool>{false, false, false}));
}

TEST_F(Course, CheckpointIdsOutsideTheRecordChangeNothing) {
    BuildCourse(2);
    for (int id : {-1, 2, 7})
        finish->SetCheckPointState(id);
    EXPECT_EQ(finish->checkpoint, (std::vector<bool>{false, false}));
    finish->checkpoint.clear();
    finish->SetCheckPointState(0);
    EXPECT_TRUE(finish->AllCheckPointsChecked());  // an empty record is complete
}

TEST_F(Course, FinishTellsTheHudOnEveryCrossingOnceAllAreRecorded) {
    BuildCourse(2);
    SceneObject* f = &finish->gameObject();
    Drive(f, car);
    Drive(gates[0], car);
    Drive(f, car);
    EXPECT_EQ(probe->received, 0);
    Drive(gates[1], car);
    Drive(f, car);
    Drive(f, car);
    EXPECT_EQ(probe->received, 2);
    Drive(f, CarCollider("Traffic", "Untagged"));
    EXPECT_EQ(probe->received, 2);
    EXPECT_TRUE(Errors().empty());                       // the HUD answers "RaceOver"
    EXPECT_TRUE(On(startButton) == false && Running());  // and changes nothing
}

TEST_F(Course, GoldWinsExactlyOnceAndOnlyAtTheFullCount) {
    BuildScene({{250, "Gold", true, 0, 3}, {}});
    Seconds(kDelay + 0.1f);
    Click(startButton);
    Click(okButton);
    EXPECT_EQ(course[0]->goldCount, 3);  // "Scenery" is not gold
    CollectGold(0, 0);
    CollectGold(0, 1);
    CollectGold(0, 2);
    course[0]->GoldFind();  // a fourth report in the same run only counts
    EXPECT_EQ(course[0]->goldFinded, 4);
    Seconds(1.1f);
    EXPECT_EQ(money->money, 250);
    EXPECT_EQ(missions->curMission, 1);
    Seconds(3);
    EXPECT_EQ(money->money, 250);
    EXPECT_EQ(missions->curMission, 1);
}

TEST_F(Course, ContentWithoutGoldNeverCompletes) {
    BuildScene({{250, "Gold", true, 0, 0}});
    Seconds(kDelay + 0.1f);
    Click(startButton);
    Click(okButton);
    EXPECT_EQ(gui->StatusText(), "Gold 0  / 0");
    course[0]->GoldFind();
    Seconds(2);
    EXPECT_EQ(money->money, 0);
    EXPECT_TRUE(On(content[0]));
}

TEST_F(Course, MissingSceneObjectsAreReportedAndTolerated) {
    world.BeginBuilding();
    SceneObject* gold = Create("Gold");
    auto* cp = gold->AddComponent<CheckPoints>();
    Create("Piece", gold)->SetTag("Stuff");
    SceneObject* f = TriggerVolume("Finish", Vec3(0, 0, 800));
    auto* finish = f->AddComponent<FinishTrigger>();
    finish->checkpoint = {false};
    Create("Starter")->AddComponent<StartRace>();
    world.EndBuilding();
    Frames(1);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{
                              "GameObject Missions not found. This is NO GOOD !",
                              "GameObject Missions not found. This is NO GOOD !",
                              "GameObject GUIController not found. This is NO GOOD !",
                          }));
    // Without a sequencer the gold only counts.
    cp->GoldFind();
    Seconds(1.5f);
    EXPECT_EQ(cp->goldFinded, 1);

    // Without a finish line a checkpoint ignores the car.
    f->SetName("Elsewhere");
    SceneObject* gate = TriggerVolume("Checkpoint", Vec3(0, 0, 900));
    gate->AddComponent<CheckpointTrigger>();
    Frames(1);
    EXPECT_TRUE(Logged("GameObject Finish not found. This is NO GOOD !"));
    Collider* car = CarCollider("CarBody");
    Drive(gate, car);
    EXPECT_EQ(finish->checkpoint, std::vector<bool>{false});

    // Without the HUD object at its start the finish sends nothing, even once one exists
    // (a send to it would log its missing receiver).
    Create("GUIController");
    finish->checkpoint = {true};
    Drive(f, car);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace test

// This file's own types, known by name as the game's are.
[[maybe_unused]] const bool kLocalTypes = kerb::test::RegisterTypes<RaceOverProbe>();

}  // namespace kerb
