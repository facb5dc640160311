/*
 * Loads a small scene from text to check how mission records are read into the controller's list
 * and how faulty ones are refused. Build() splices a record list into a fixed scene, so each test
 * supplies just that list and examines the load result. The good record is followed from its text
 * to resolved objects, then through a button click to the mission script. The bad ones must fail
 * with a message that tells which item and member is at fault.
 */
#include <gtest/gtest.h>

#include "engine/scene/scene_loader.h"
#include "engine/ui/widgets.h"
#include "missions/mission1.h"
#include "missions/missions_controller.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

// The mission list is written in scene files as records keyed by member name.
class MissionSceneDataTest : public TestWorld {
  protected:
    SceneLoadResult Build(const std::string& missionList) {
        // The sprite has to be registered before the text is loaded, because the record refers to
        // it by name.
        world.assets().Add<Sprite>("brief_collect");
        // The list goes in as raw text without checks, which lets a test pass a wrong shape, such
        // as a single record where a list is expected.
        std::string text = R"({"scene": "T", "objects": [
            {"name": "Missions", "components": [{"type": "MissionsController", "fields": {"mission": )" +
                           missionList + R"(}}]},
            {"name": "Point", "children": [{"name": "View"}]},
            {"name": "Collect", "active": false, "components": [{"type": "Mission1"}], "children": [
                {"name": "Item", "components": [{"type": "Button", "fields": {"onClick": [
                    {"target": "Collect", "type": "Mission", "op": "ObjectTriggered", "arg": {"object": "Collect/Item"}}]}}]}]}
        ]})";
        return SceneLoader::BuildText(world, text, "t.json");
    }
};

TEST_F(MissionSceneDataTest, RecordsLoadWithEveryMemberAndBindToTheScript) {
    SceneLoadResult r =
        Build(R"([{"missionNum": 1, "missionPoint": "Point", "missionPointView": "Point/View",
        "missionBrief": "brief_collect", "missionDef": "Collect five", "missionObject": "Collect", "moneyAward": 250}])");
    ASSERT_TRUE(r.ok()) << r.Summary();
    auto* mc = world.FindObjectOfType<MissionsController>();
    ASSERT_NE(mc, nullptr);
    ASSERT_EQ(mc->mission.size(), 1u);
    const MissionDef2& d = mc->mission[0];
    EXPECT_EQ(d.missionNum, 1);
    EXPECT_EQ(d.missionPoint.get(), world.Find("Point"));
    EXPECT_EQ(d.missionPointView.get(), world.FindAny("Point/View"));
    EXPECT_EQ(d.missionBrief, world.assets().Find<Sprite>("brief_collect"));
    EXPECT_EQ(d.missionDef, "Collect five");
    EXPECT_EQ(d.missionObject.get(), world.FindAny("Collect"));
    EXPECT_EQ(d.moneyAward, 250);

    // The item's binding reaches the script once it runs.
    d.missionObject->SetActive(true);
    // Collect is inactive in the scene text, so its script needs to be switched on and given a
    // frame before the click can have its effect: the item hides itself.
    Frames(1);
    EXPECT_TRUE(world.FindAny("Collect/Item")->GetComponent<Button>()->Click());
    EXPECT_FALSE(world.FindAny("Collect/Item")->activeSelf());
}

// The third record fills in all seven members, so the text in missionNum is its one fault. The
// second also lacks members, which is why the message is searched for within the summary instead
// of compared with the whole of it.
TEST_F(MissionSceneDataTest, FaultyRecordsAreRefusedWithTheMemberNamed) {
    struct Case {
        const char* list;
        const char* message;
    } cases[] = {
        {R"([{"missionNum": 1}])", "item 0: missing member \"missionPoint\""},
        {R"([{"missionNum": 1, "bonus": 3}])", "item 0: unknown member \"bonus\""},
        {R"([{"missionNum": "one", "missionPoint": null, "missionPointView": null, "missionBrief": null,
              "missionDef": "", "missionObject": null, "moneyAward": 0}])",
         "item 0: missionNum: expected a whole number"},
        {R"({"missionNum": 1})", "expected a list of records"},
    };
    for (const Case& c : cases) {
        SceneLoadResult r = Build(c.list);
        ASSERT_FALSE(r.ok()) << c.list;
        EXPECT_NE(r.Summary().find(c.message), std::string::npos) << r.Summary();
        // A refused load leaves no controller behind, so the cases can share one world without a
        // leftover from one hiding the result of the next.
        EXPECT_EQ(world.FindObjectOfType<MissionsController>(true), nullptr) << "all or nothing";
    }
}

}  // namespace
}  // namespace kerb::test
