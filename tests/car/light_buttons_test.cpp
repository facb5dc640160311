/*
 * Clicks the on-screen light and horn buttons and checks that they reach the car in play. Every
 * parameterised test runs twice, once with a GameController as hub and once with GameController2
 * plus the Interactivity relay, and the handler names are the same for both. BuildHub stores the
 * car index and starts the hub, Press creates and clicks a bound button, and the test then reads
 * the flags, materials and play count of the car's CarLights.
 */
#include <functional>
#include <string>

#include "car/car_lights.h"
#include "core/game_controller.h"
#include "core/game_controller2.h"
#include "core/interactivity.h"
#include "engine/audio/audio.h"
#include "engine/render/renderer.h"
#include "engine/ui/widgets.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

// The on-screen light buttons reach the current car's lamps through either hub: the
// city-mission GameController or the free-ride Interactivity relay.
enum class Hub { City, FreeRide };

class LightButtonsTest : public TestWorld, public ::testing::WithParamInterface<Hub> {
  protected:
    Material* lit = world.assets().Add<Material>("IndicatorOn");
    Material* dark = world.assets().Add<Material>("LampOff");
    SceneObject* hub = nullptr;

    // The lamps start lit, so a dark one shows that CarLights has painted it. One lit material
    // serves headlamp and indicators alike, since these tests ask only lit or dark.
    SceneObject* CarWithLights(const char* name) {
        SceneObject* car = Create(name);
        auto* lights = car->AddComponent<CarLights>();
        lights->lightOnMaterial = lights->lightOnMaterialPovorot = lit;
        lights->lightOffMaterial = dark;
        ObjectRef* lamps[] = {&lights->backLeftLight, &lights->backRightLight,
                              &lights->frontLeftLight, &lights->frontRightLight,
                              &lights->frontLight};
        for (ObjectRef* lamp : lamps) {
            SceneObject* o = Create("Lamp", car);
            o->AddComponent<Renderer>()->SetMaterial(lit);
            *lamp = o;
        }
        lights->spotlight1 = Create("Beam1", car);
        lights->spotlight2 = Create("Beam2", car);
        lights->audioFx = car->AddComponent<AudioSource>();
        return car;
    }
    SceneObject* BareCar(const char* name) { return Create(name); }

    // The hub of the scene with its car list; the stored car index picks the car.
    void BuildHub(std::vector<ObjectRef> cars, int selected) {
        // Must be stored before the hub's first frame, in which the hub reads it to pick its car.
        store().SetInt("SelectedCarIndex", selected);
        hub = Create("Hub");
        hub->SetTag("MAIN");
        if (GetParam() == Hub::City) {
            hub->AddComponent<GameController>()->cars = std::move(cars);
        } else {
            hub->AddComponent<GameController2>()->cars = std::move(cars);
            // Interactivity takes the current car from the GameController2 on its own object, so
            // both go on the same hub.
            hub->AddComponent<Interactivity>();
        }
        Frames(1);
    }
    // A button bound in the scene to the hub's handler, clicked by the player.
    void Press(const char* handler) {
        SceneObject* b = Create(std::string("Btn") + handler);
        b->AddComponent<Button>()->onClick.bindings.push_back(Binding{hub, "", handler, Value()});
        // A failed assertion here leaves only this helper; the calling test goes on to its next
        // line.
        ASSERT_TRUE(Click(b));
    }
    const char* HubName() const {
        return GetParam() == Hub::City ? "GameController" : "Interactivity";
    }
};

TEST_P(LightButtonsTest, EachButtonReachesTheCurrentCarsLamps) {
    SceneObject* other = CarWithLights("Car0");
    SceneObject* car = CarWithLights("Car1");
    // Picks the second car, so a hub that ignored the stored index and took car 0 would be caught.
    BuildHub({other, car}, 1);
    CarLights& lights = *car->GetComponent<CarLights>();

    Press("OnBtnOnLeftLight");
    EXPECT_TRUE(lights.leftLightOn);
    Press("OnBtnOnRightLight");
    EXPECT_TRUE(lights.rightLightOn);
    EXPECT_FALSE(lights.leftLightOn);
    Press("OnBtnEmergencyLight");
    EXPECT_TRUE(lights.emergencyLightOn);
    // The hazard press has just begun its dark half, so the lamp is lit by hand to give the next
    // button something to darken.
    lights.backLeftLight->GetComponent<Renderer>()->SetMaterial(lit);
    Press("OnBtnOffLeftRightLight");
    EXPECT_EQ(lights.backLeftLight->GetComponent<Renderer>()->material(), dark);
    // The button darkens the lamps but leaves the flags, so the hazard goes on blinking
    // afterwards.
    EXPECT_TRUE(lights.emergencyLightOn);
    Press("OnBtnFrontLight");
    EXPECT_TRUE(lights.frontLightOn);
    EXPECT_TRUE(lights.spotlight1->activeSelf());
    Press("OnBtnHorn");
    EXPECT_EQ(lights.audioFx->playCount(), 1);

    // The car that is not in play is untouched.
    CarLights& idle = *other->GetComponent<CarLights>();
    EXPECT_FALSE(idle.leftLightOn || idle.rightLightOn || idle.emergencyLightOn ||
                 idle.frontLightOn);
    EXPECT_TRUE(Warnings().empty());
}

TEST_P(LightButtonsTest, CarWithoutLampsIgnoresEveryPressWithAWarning) {
    BuildHub({BareCar("Taxi")}, 0);
    const char* handlers[] = {"OnBtnOnLeftLight",       "OnBtnOnRightLight", "OnBtnEmergencyLight",
                              "OnBtnOffLeftRightLight", "OnBtnFrontLight",   "OnBtnHorn"};
    for (const char* h : handlers) {
        // Comparing the count before and after pins one warning to each press, neither none nor
        // two. Stopping on a wrong count also keeps back() off an empty list.
        size_t before = Warnings().size();
        Press(h);
        ASSERT_EQ(Warnings().size(), before + 1) << h;
        EXPECT_EQ(Warnings().back(),
                  std::string(HubName()) + "." + h + ": car \"Taxi\" has no CarLights");
    }
    EXPECT_TRUE(Errors().empty());
    // The presses must leave nothing behind that breaks later frames.
    Frames(10);
}

INSTANTIATE_TEST_SUITE_P(Hubs, LightButtonsTest, ::testing::Values(Hub::City, Hub::FreeRide),
                         [](const auto& info) {
                             // The name becomes part of the test's name, where only letters and
                             // digits are fit to use.
                             return std::string(info.param == Hub::City ? "City" : "FreeRide");
                         });

TEST_F(TestWorld, InteractivityWithoutFreeRideHubWarnsAndIgnoresPresses) {
    SceneObject* relay = Create("Relay");
    auto* buttons = relay->AddComponent<Interactivity>();
    // Without a GameController2 the relay complains once at start, and a later press finds no
    // current car and is dropped with its own warning.
    Frames(1);
    EXPECT_TRUE(Logged("Interactivity on \"Relay\": no GameController2 on its object"));
    buttons->OnBtnHorn();
    EXPECT_TRUE(Logged("Interactivity.OnBtnHorn: no current car"));
}

}  // namespace
}  // namespace kerb::test
