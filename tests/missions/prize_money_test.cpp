/*
 * Checks that money packs taken in a city scene pay out once and stay gone, the record being a
 * stored string with one character per pack. Loading the registered scene runs a builder that
 * refills the pack and cube lists; the tests then compare the stored string with the packs' own
 * active flags, before and after driving onto a cube. The store and the balance outlive a reload,
 * while scene objects do not. Anything that shapes a load, such as the stored string or
 * packOffInScene, must therefore be set before it.
 */
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
#include "missions/check_cube.h"
#include "missions/prize_money.h"
#include "tests/missions/city.h"
#include "world/rotate.h"

namespace kerb::test {
namespace {

// The city with five money packs, registered as a scene so that it can be loaded again.
class MoneyPacksTest : public City {
  protected:
    static constexpr int kPrize = 75;

    void SetUp() override {
        world.scenes().Register("City", [this](World& w, std::string*) {
            BuildCity(w);
            BuildPacks(w);
            return true;
        });
    }
    void Load() {
        ASSERT_TRUE(world.LoadSceneNow("City"));
        Frames(2);
    }
    void BuildPacks(World& w) {
        // The builder runs again on each load, so the lists start empty; otherwise a second load
        // would leave ten entries, the first five from the earlier scene.
        packs.clear();
        cubes.clear();
        SceneObject* root = w.CreateObject("Prizes");
        prize = root->AddComponent<PrizeMoney>();
        prize->prizeAmount = kPrize;
        for (int i = 0; i < 5; ++i) {
            SceneObject* p = w.CreateObject("Pack" + std::to_string(i), root);
            p->SetPosition(Vec3(30.0f * i, 0, 3000));
            p->AddComponent<Rotate>();
            SceneObject* cube = w.CreateObject("Cube", p);
            cube->AddComponent<Renderer>();
            cube->AddComponent<BoxCollider>()->isTrigger = true;
            cube->AddComponent<CheckCube>();
            // The default of -1 matches no index, so every pack is then built active.
            if (i == packOffInScene) p->SetActive(false);
            packs.push_back(p);
            cubes.push_back(cube);
        }
    }
    std::string Shown() const {
        std::string s;
        for (auto* p : packs)
            s += p->activeSelf() ? '1' : '0';
        return s;
    }
    std::string Saved() { return store().GetString("moneyPack", "<none>"); }
    void Pick(int i) {
        Drive(cubes[i]);
        Leave();
    }

    int packOffInScene = -1;
    PrizeMoney* prize = nullptr;
    std::vector<SceneObject*> packs, cubes;
};

TEST_F(MoneyPacksTest, FirstStartWritesAllPacksAtOnce) {
    Load();
    EXPECT_EQ(Saved(), "11111");
    EXPECT_EQ(Shown(), "11111");
}

// Pack 2 pays 75 and pack 4, taken after the reload, brings the sum to 150, so the reload neither
// pays pack 2 again nor loses the balance.
TEST_F(MoneyPacksTest, ATakenPackPaysOnceAndStaysGoneAfterReloading) {
    Load();
    Pick(2);
    EXPECT_EQ(Money(), kPrize);
    EXPECT_EQ(Saved(), "11011");
    EXPECT_EQ(Shown(), "11011");

    Load();
    EXPECT_EQ(Shown(), "11011");
    EXPECT_EQ(Money(), kPrize);  // the balance is saved too
    Pick(4);
    EXPECT_EQ(Saved(), "11010");
    EXPECT_EQ(Money(), 2 * kPrize);
}

// In the first case the flags "10" decide packs 0 and 1, while packs 2 to 4 show their scene state
// 1, 0, 1. Taking pack 0 then saves "00111": pack 3 gets a 1 although the scene has it off.
TEST_F(MoneyPacksTest, SavedFlagsOfOtherLengthsOrCharacters) {
    struct Case {
        const char* saved;
        int offInScene;
        const char* shown;
        int pick;
        const char* savedAfterPick;
    } cases[] = {
        // Shorter: the packs beyond keep their scene state; the pickup writes it extended.
        {"10", 3, "10101", 0, "00111"},
        // Anything but "1" hides its pack.
        {"1x1a1", -1, "10101", 2, "1x0a1"},
        // Longer (packs removed from the scene): the packs there follow their flags and the
        // extra flags are kept as they were.
        {"1101011", -1, "11010", 1, "1001011"},
        {"", 1, "10111", 4, "11110"},
    };
    for (const Case& c : cases) {
        store().SetString("moneyPack", c.saved);
        packOffInScene = c.offInScene;
        Load();
        EXPECT_EQ(Shown(), c.shown) << "saved \"" << c.saved << "\"";
        // Unlike a first start, loading over an existing string leaves it as it is, odd characters
        // and length included.
        EXPECT_EQ(Saved(), c.saved) << "nothing written before a pickup";
        Pick(c.pick);
        EXPECT_EQ(Saved(), c.savedAfterPick) << "saved \"" << c.saved << "\"";
    }
    EXPECT_TRUE(Logged(
        "PrizeMoney \"Prizes\": saved moneyPack has 7 flags for 5 packs; the extra ones are kept"));
}

}  // namespace
}  // namespace kerb::test
