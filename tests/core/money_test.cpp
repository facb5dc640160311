/*
 * Runs the saved money, car choice and small records through short scenes and checks what is
 * loaded, shown and written back. A saved value counts only with the MD5 of its decimal text plus
 * a salt beside it, and ReferenceCheck computes that expected value on its own, so a change in the
 * game's helper shows up. Bank and List build a scene object, run one frame so that loading is
 * over, and hand back the component under test. Within a test the store outlives each Bank call,
 * so a second call behaves like the next scene reading what the first one saved.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "core/consumable_object.h"
#include "core/game_car_list.h"
#include "core/game_controller.h"
#include "core/hub_links.h"
#include "core/patches.h"
#include "core/player_money.h"
#include "core/player_money2.h"
#include "core/test.h"
#include "core/timer.h"
#include "core/utilities.h"
#include "engine/audio/audio.h"
#include "engine/core/type_registry.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "hud/gui_controller.h"
#include "tests/support/test_world.h"

namespace kerb {

// Stands in for the garage overlay, which lives in a folder above this one: it records
// the money texts it is handed.
class GarageOverlay : public MoneyDisplay {
  public:
    // One entry per call in call order, so comparing with a one-element vector also proves the
    // overlay was told exactly once.
    std::vector<std::string> shown;
    void ShowMoney(const std::string& message) override { shown.push_back(message); }

    KERB_DECLARE(GarageOverlay, KERB_OPS(ShowMoney))
};

namespace {

using test::TestWorld;

// The check value computed here with OpenSSL directly, not through the game's helper.
std::string ReferenceCheck(const std::string& decimal) {
    // The salt follows the number and is read at each call, so a test that changes it gets later
    // values under the new salt.
    std::string bytes = decimal + Utilities::randomString;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // High half of the byte first: 0x4f gives "4" then "f". The 16 bytes of an MD5 make 32
    // lowercase digits.
    for (unsigned i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

// Store keys for the check values of "money" and "playerCar". They are spelled out here, so a key
// renamed in Utilities, which would orphan existing saves, fails the tests.
const std::string kMoneyCheck = "2sQtVhi5L4";
const std::string kCarCheck = "Uhkqe1jhJi";

class MoneyTest : public TestWorld {
  protected:
    // The salt is static and outlives the test, so a changed one would otherwise carry over into
    // the tests that run later in the same process.
    ~MoneyTest() override { Utilities::randomString = Utilities::kDefaultSalt; }

    // Set by Bank, and only for the parts asked for: after Bank(true, true) and then Bank(false,
    // true), hudText still points to the first scene's text while garage is the new overlay.
    Text* hudText = nullptr;
    GuiController* gui = nullptr;
    GarageOverlay* garage = nullptr;
    SceneObject* bank = nullptr;

    // The money object of a scene: PlayerMoney with the HUD and/or the garage overlay.
    PlayerMoney* Bank(bool withHud, bool withGarage, bool withSound = false) {
        bank = Create("Bank");
        // Stays off until the text, preface and withSound are set, so that start-up sees them all
        // in place.
        bank->SetActive(false);
        if (withHud) {
            hudText = Create("MoneyText")->AddComponent<Text>();
            hudText->color = Color::White();
            gui = bank->AddComponent<GuiController>();
            gui->moneyTxt = &hudText->gameObject();
        }
        if (withGarage) garage = bank->AddComponent<GarageOverlay>();
        auto* m = bank->AddComponent<PlayerMoney>();
        m->preface = "$ ";
        m->withSound = withSound;
        bank->SetActive(true);
        Frames(1);
        return m;
    }
    // Stores the pair as given without checking that it matches, which lets a test save a balance
    // that must be rejected.
    void Save(int money, const std::string& check) {
        store().SetInt("money", money);
        store().SetString(kMoneyCheck, check);
    }
};

// --- check values -----------------------------------------------------------------------

TEST_F(MoneyTest, CheckValueIsTheMd5OfTheDecimalTextWithTheSalt) {
    // The negative number makes sure the minus sign is part of the hashed text.
    for (int n : {0, 1500, -20}) {
        std::string v = Utilities::Md5Sum(std::to_string(n));
        EXPECT_EQ(v, ReferenceCheck(std::to_string(n))) << n;
        ASSERT_EQ(v.size(), 32u);
        for (char c : v)
            EXPECT_TRUE(std::isdigit(c) || (c >= 'a' && c <= 'f')) << v;
    }
    EXPECT_EQ(Utilities::moneyVerifyField, kMoneyCheck);
    EXPECT_EQ(Utilities::playerCarVerifyField, kCarCheck);
    ASSERT_EQ(Utilities::kDefaultSalt.size(), 10u);
    for (char c : Utilities::kDefaultSalt)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
}

// --- loading ----------------------------------------------------------------------------

TEST_F(MoneyTest, LoadKeepsOnlyBalancesWithTheirMatchingCheckValue) {
    // Missing matches neither branch below, so it leaves a balance with no check value. Mismatched
    // stores a well-formed value that belongs to another amount, 1499.
    enum Check { None, Matching, Missing, Mismatched };
    struct Case {
        const char* what;
        Check check;
        int loaded;
    } cases[] = {
        {"matching", Matching, 1500},
        {"missing", Missing, 0},
        {"mismatched", Mismatched, 0},
    };
    for (const Case& c : cases) {
        // A load leaves a balance and a good check value behind. Without this, the "missing" case
        // would find the value for 1500 from the case before it and load 1500 instead of 0.
        store().DeleteAll();
        store().SetInt("money", 1500);
        if (c.check == Matching) store().SetString(kMoneyCheck, ReferenceCheck("1500"));
        if (c.check == Mismatched) store().SetString(kMoneyCheck, ReferenceCheck("1499"));
        PlayerMoney* m = Bank(true, false);
        EXPECT_EQ(m->GetMoney(), c.loaded) << c.what;
        EXPECT_EQ(hudText->text(), "$ " + std::to_string(c.loaded)) << c.what;
        EXPECT_EQ(store().GetInt("money"), c.loaded) << c.what;
        EXPECT_EQ(store().GetString(kMoneyCheck), ReferenceCheck(std::to_string(c.loaded)))
            << c.what;
    }
    EXPECT_TRUE(Log::Lines().empty());  // the reset is silent
}

// Nothing stored is not the same as a rejected balance: both load as 0, but only the rejected one
// is written back, with a new check value.
TEST_F(MoneyTest, FirstRunShowsZeroAndWritesNothing) {
    PlayerMoney* m = Bank(true, false);
    EXPECT_EQ(m->GetMoney(), 0);
    EXPECT_EQ(hudText->text(), "$ 0");
    EXPECT_TRUE(store().Entries().empty());
}

TEST_F(MoneyTest, ADifferentSaltFailsEveryStoredBalance) {
    Save(900, ReferenceCheck("900"));
    // Must come after Save: ReferenceCheck reads the current salt, so in the other order the value
    // would match and 900 would load.
    Utilities::randomString = "Zz9Yy8Xx7W";
    EXPECT_EQ(Bank(true, false)->GetMoney(), 0);
    EXPECT_EQ(store().GetString(kMoneyCheck), ReferenceCheck("0"));  // under the new salt
}

TEST_F(MoneyTest, LoadingShowsOnTheHudOnlyOrElseOnTheGarage) {
    Save(40, ReferenceCheck("40"));
    Bank(true, true);
    EXPECT_EQ(hudText->text(), "$ 40");
    EXPECT_TRUE(garage->shown.empty());
    Bank(false, true);
    EXPECT_EQ(garage->shown, std::vector<std::string>{"$ 40"});
}

// --- awards -----------------------------------------------------------------------------

TEST_F(MoneyTest, AwardSavesVerifiedAndServesBothDisplays) {
    Save(1500, ReferenceCheck("1500"));
    PlayerMoney* m = Bank(true, true);
    m->AddMoney(250, false);
    EXPECT_EQ(m->GetMoney(), 1750);
    EXPECT_EQ(store().GetInt("money"), 1750);
    EXPECT_EQ(store().GetString(kMoneyCheck), ReferenceCheck("1750"));
    EXPECT_EQ(hudText->text(), "$ 1750");
    EXPECT_EQ(hudText->color, (Color{1, 0, 0, 0.5f}));
    // One entry, from the award alone: loading told only the HUD, whereas an award goes to both
    // displays.
    EXPECT_EQ(garage->shown, std::vector<std::string>{"$ 1750"});
    // The tint is temporary; by now the text is back to the white it had in Bank.
    Seconds(1.1f);
    EXPECT_EQ(hudText->color, Color::White());
}

TEST_F(MoneyTest, NegativeBalanceIsSavedAndVerifiedLikeAnyOther) {
    Bank(true, false)->AddMoney(-20, false);
    EXPECT_EQ(store().GetInt("money"), -20);
    EXPECT_EQ(store().GetString(kMoneyCheck), ReferenceCheck("-20"));
    EXPECT_EQ(Bank(true, false)->GetMoney(), -20);  // the next scene's load accepts it
    EXPECT_EQ(hudText->text(), "$ -20");
}

TEST_F(MoneyTest, BalanceStopsAtTheIntLimitsInsteadOfChangingSign) {
    Save(INT_MAX - 5, ReferenceCheck(std::to_string(INT_MAX - 5)));
    PlayerMoney* m = Bank(false, false);
    // Five below the limit plus 100 would overflow an int, so the balance has to stop at INT_MAX,
    // and the check value is made from that clamped number.
    m->AddMoney(100, false);
    EXPECT_EQ(m->GetMoney(), INT_MAX);
    EXPECT_EQ(store().GetString(kMoneyCheck), ReferenceCheck(std::to_string(INT_MAX)));
    // Two steps are needed to pass the lower limit: INT_MAX + INT_MIN is only -1, and the second
    // subtraction goes beyond INT_MIN and is held there.
    m->AddMoney(INT_MIN, false);
    m->AddMoney(INT_MIN, false);
    EXPECT_EQ(m->GetMoney(), INT_MIN);
}

TEST_F(MoneyTest, CoinSoundOnlyWhenTheMoneyObjectAndTheCallerBothAskForIt) {
    world.assets().Add<AudioClip>("coin_bay", 0.5f);
    struct Case {
        bool withSound, sound;
        int plays;
    } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
    for (const Case& c : cases) {
        PlayerMoney* m = Bank(false, false, c.withSound);
        auto* source = bank->GetComponent<AudioSource>();
        // The source exists only when withSound is set, so in the last case there is nothing to
        // play on and the count is taken as 0.
        ASSERT_EQ(source != nullptr, c.withSound);
        if (source) {
            EXPECT_EQ(source->clip, world.assets().Find<AudioClip>("coin_bay"));
            EXPECT_EQ(source->playCount(), 0);  // not on its own at start
        }
        m->AddMoney(10, c.sound);
        EXPECT_EQ(source ? source->playCount() : 0, c.plays) << c.withSound << c.sound;
    }
}

TEST_F(MoneyTest, HubAwardsNeverRingAndAMissingClipLeavesAwardsSilent) {
    // The hub object of the city with a sound-enabled money store but no "coin_bay" clip.
    SceneObject* hub = Create("Hub");
    hub->SetTag("MAIN");
    hub->SetActive(false);
    auto* gc = hub->AddComponent<GameController>();
    hub->AddComponent<Timer>();
    hub->AddComponent<GuiController>();
    auto* m = hub->AddComponent<PlayerMoney>();
    m->withSound = true;
    hub->SetActive(true);
    Frames(1);
    EXPECT_TRUE(Logged("PlayerMoney on \"Hub\": sound coin_bay not found"));
    gc->AddMoney(75);
    m->AddMoney(5, true);
    // 75 by way of the controller plus 5 directly: both reach the same balance. The missing clip
    // costs the sound, not the money.
    EXPECT_EQ(m->GetMoney(), 80);
    EXPECT_EQ(hub->GetComponent<AudioSource>()->playCount(), 0);
}

// --- the plain balance ------------------------------------------------------------------

TEST_F(TestWorld, PlainBalanceShowsSavesAndPlaysWithoutTouchingTheVerifiedOne) {
    // The two keys differ only in case and are separate entries: PlayerMoney2 uses "Money",
    // PlayerMoney uses "money".
    store().SetInt("Money", 300);
    store().SetInt("money", 7);
    SceneObject* o = Create("Garage");
    o->SetActive(false);
    auto* text = Create("MoneyText")->AddComponent<Text>();
    auto* m = o->AddComponent<PlayerMoney2>();
    auto* source = o->AddComponent<AudioSource>();
    m->moneyText = text;
    m->audioFX = world.assets().Add<AudioClip>("cash");
    o->SetActive(true);
    Frames(1);
    EXPECT_EQ(m->GetMoney(), 300);
    EXPECT_EQ(text->text(), "300");

    // 300 - 450 = -150: the plain balance may go below zero too.
    m->AddMoney(-450);
    EXPECT_EQ(store().GetInt("Money"), -150);
    EXPECT_EQ(text->text(), "-150");
    EXPECT_EQ(source->clip, m->audioFX);
    EXPECT_EQ(source->playCount(), 1);
    EXPECT_EQ(store().GetInt("money"), 7);
    EXPECT_FALSE(store().HasKey("2sQtVhi5L4"));

    m->audioFX = nullptr;  // no clip: silent
    m->AddMoney(50);
    EXPECT_EQ(source->playCount(), 1);
}

// --- race car list ----------------------------------------------------------------------

class CarListTest : public MoneyTest {
  protected:
    // In creation order, so the index here is the car number that "playerCar" stores.
    std::vector<SceneObject*> cars;
    SceneObject* start = nullptr;
    FollowCamera* follow = nullptr;

    // Builds start point, rig and three cars before the list component gets its first frame, since
    // that frame looks them up. Either flag set to false leaves that object out, and its pointer
    // stays null.
    GameCarList* List(bool withStart = true, bool withRig = true) {
        if (withStart) {
            start = Create("StartPoint");
            // Away from the origin and turned, so a car that was never placed can't pass for one
            // that was.
            start->SetPosition(Vec3(1, 2, 3));
            start->SetRotation(Euler(0, 45, 0));
        }
        if (withRig) follow = Create("Multipurpose Camera Rig")->AddComponent<FollowCamera>();
        SceneObject* o = Create("Cars");
        for (int i = 0; i < 3; ++i)
            cars.push_back(Create("RaceCar" + std::to_string(i), o));
        auto* list = o->AddComponent<GameCarList>();
        Frames(1);
        return list;
    }
};

TEST_F(CarListTest, VerifiedPlayerCarIsPlacedAndFollowedAndTheOthersGoOff) {
    store().SetInt("playerCar", 2);
    store().SetString(kCarCheck, ReferenceCheck("2"));
    GameCarList* list = List();
    EXPECT_EQ(list->currentCar, 2);
    ASSERT_EQ(list->carList.size(), 3u);
    EXPECT_FALSE(cars[0]->activeSelf());
    EXPECT_FALSE(cars[1]->activeSelf());
    EXPECT_TRUE(cars[2]->activeSelf());
    EXPECT_EQ(cars[2]->position(), start->position());
    // Compared by angle with a small tolerance, as the rotation may pick up float rounding on the
    // way.
    EXPECT_LT(AngleBetween(cars[2]->rotation(), start->rotation()), 0.01f);
    EXPECT_EQ(follow->GetTarget(), cars[2]);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(CarListTest, UnverifiedPlayerCarBecomesZeroAndIsRewritten) {
    store().SetInt("playerCar", 2);
    store().SetString(kCarCheck, ReferenceCheck("1"));
    EXPECT_EQ(List()->currentCar, 0);
    // A rejected car is replaced in the store with 0 and its matching check value, as a rejected
    // balance is.
    EXPECT_EQ(store().GetInt("playerCar"), 0);
    EXPECT_EQ(store().GetString(kCarCheck), ReferenceCheck("0"));
    EXPECT_TRUE(cars[0]->activeSelf());
    EXPECT_FALSE(cars[2]->activeSelf());
}

TEST_F(CarListTest, WithoutAStoredCarCarZeroIsUsedAndNothingWritten) {
    cars.clear();
    EXPECT_EQ(List()->currentCar, 0);
    EXPECT_TRUE(store().Entries().empty());
}

TEST_F(CarListTest, MissingStartAndRigAreReportedAndTheCarKeepsItsPlace) {
    GameCarList* list = List(false, false);
    EXPECT_TRUE(Logged("GameObject StartPoint not found. This is NO GOOD !"));
    EXPECT_TRUE(Logged("GameObject Multipurpose Camera Rig not found. This is NO GOOD !"));
    EXPECT_FALSE(list->carStartPointT);
    EXPECT_EQ(cars[0]->position(), Vec3(0));
}

TEST_F(CarListTest, ChosenCarIsNotSwitchedOnAndAnIndexBeyondTheListUsesCarZero) {
    store().SetInt("playerCar", 7);
    // The value matches, so 7 passes verification and fails only on the length of the list: with
    // two cars the valid indices are 0 and 1. That is why the save is kept here, unlike after a
    // failed check.
    store().SetString(kCarCheck, ReferenceCheck("7"));
    start = Create("StartPoint");
    SceneObject* o = Create("Cars");
    for (int i = 0; i < 2; ++i)
        cars.push_back(Create("RaceCar" + std::to_string(i), o));
    // Done before the list's first frame, which List() would already have run. The list switches
    // the other cars off but doesn't switch the chosen one on.
    cars[0]->SetActive(false);
    auto* list = o->AddComponent<GameCarList>();
    Frames(1);
    EXPECT_EQ(list->currentCar, 0);
    EXPECT_FALSE(cars[0]->activeSelf());  // keeps its scene state
    EXPECT_FALSE(cars[1]->activeSelf());
    EXPECT_EQ(store().GetInt("playerCar"), 7);  // the save is left alone
    ASSERT_EQ(Warnings().size(), 2u);           // the rig, and the index
    EXPECT_NE(Warnings()[1].find("playerCar 7"), std::string::npos) << Warnings()[1];
}

// --- small saved records ----------------------------------------------------------------

TEST_F(TestWorld, ConsumableIsHiddenOnlyWhenItsKeyHoldsOne) {
    // Stored value and whether the object stays visible; -1 stands for no key at all. Only exactly
    // 1 hides it, so 2 counts as not consumed.
    const std::pair<int, bool> cases[] = {{-1, true}, {0, true}, {1, false}, {2, true}};
    for (auto [stored, shown] : cases) {
        store().DeleteAll();
        if (stored >= 0) store().SetInt("gift_3", stored);
        SceneObject* o = Create("Gift");
        o->SetActive(false);
        auto* c = o->AddComponent<ConsumableObject>();
        // Name and number are joined with an underscore into the store key "gift_3".
        c->prefName = "gift";
        c->prefNum = 3;
        o->SetActive(true);
        Frames(1);
        EXPECT_EQ(o->activeSelf(), shown) << stored;
        if (shown) {
            c->Consume();
            EXPECT_FALSE(o->activeSelf());
            EXPECT_EQ(store().GetInt("gift_3"), 1);
        }
    }
}

TEST_F(TestWorld, VersionCodeIsRecordedAndTheDiagnosticLogsItsCheckValue) {
    SceneObject* o = Create("Boot");
    o->SetActive(false);
    o->AddComponent<Patches>()->versionCode = 42;
    o->AddComponent<diagnostics::test>();
    o->SetActive(true);
    Frames(1);
    EXPECT_EQ(store().GetInt("VersionCode"), 42);
    EXPECT_TRUE(Logged(ReferenceCheck("10000")));
    // The single entry is VersionCode, so the diagnostic only logs and saves nothing.
    EXPECT_EQ(store().Entries().size(), 1u);
    ASSERT_NE(TypeRegistry::Get().Find("test"), nullptr);  // scene data names it so
}

}  // namespace

// This file's own types, known by name as the game's are.
[[maybe_unused]] const bool kLocalTypes = kerb::test::RegisterTypes<GarageOverlay>();

}  // namespace kerb
