// Plays the example scene headless: the tank runs low, the lamp blinks, a refuel stops it.
// Usage: fuel_gauge SCENES_FOLDER
#include <cstdio>
#include <memory>
#include <string>

#include "app/game_types.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/scene/scene_loader.h"
#include "engine/store/memory_store.h"
#include "engine/ui/widgets.h"
#include "fuel_gauge.h"

namespace {
int failures = 0;
// Records a failed check and carries on, so one run reports every mismatch; main turns the count
// into the exit code.
void Expect(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "fuel_gauge: expected %s\n", what.c_str());
        ++failures;
    }
}
// Steps at a fixed 60 frames a second; adding 0.5 rounds to the nearest frame, so 3.1 s gives
// int(186.5) = 186 frames.
void Play(kerb::World& world, float seconds) {
    for (int frame = 0; frame < int(seconds * 60 + 0.5f); ++frame)
        world.Step(1.0f / 60.0f);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCENES_FOLDER\n", argv[0]);
        return 2;
    }
    kerb::app::RegisterGameTypes(kerb::TypeRegistry::Get());
    kerb::TypeRegistry::Get().Add<FuelGauge>();

    kerb::World world;
    world.SetStore(std::make_unique<kerb::MemoryStore>());
    kerb::SceneLoadResult errors;
    kerb::SceneLoader::RegisterFolder(world, argv[1], &errors);
    if (!errors.ok() || !world.LoadSceneNow("Tank")) {
        std::fprintf(stderr, "%s", errors.Summary().c_str());
        return 1;
    }
    kerb::SceneObject* car = world.Find("Car");
    auto* gauge = car ? car->GetComponent<FuelGauge>() : nullptr;
    kerb::SceneObject* label = world.Find("Dash/Fuel");
    if (!gauge || !label) {
        std::fprintf(stderr, "fuel_gauge: the scene has no Car with a FuelGauge or no Dash/Fuel\n");
        return 1;
    }
    auto shown = [&] { return label->GetComponent<kerb::Text>()->text(); };

    // The scene's tank: 20 l, 2 l a second, low at 5 l.
    Play(world, 3.1f);
    // Burns at 1, 2 and 3 s take 20 down to 14; the extra 0.1 s keeps the check clear of the
    // tick's edge.
    Expect(shown() == "Fuel: 14 l", "14 l after 3 s, shown: " + shown());
    Expect(!gauge->low && gauge->blinks == 0, "no blinking above 5 l");
    // Five more burns, at 4 to 8 s, give 12, 10, 8, 6 and 4; only the last is at or below 5 and
    // starts the blinking.
    Play(world, 5);
    Expect(gauge->low && gauge->blinks > 0, "blinking at 4 l");

    car->SendMessage("Refuel", kerb::Value(10.0f), kerb::Receiver::Required);
    Expect(shown() == "Fuel: 14 l", "14 l after 10 l more, shown: " + shown());
    // Blink notices the cleared flag only when its wait ends, so half a second passes before the
    // count is sampled.
    Play(world, 0.5f);
    int blinks = gauge->blinks;
    Play(world, 1);
    Expect(!gauge->low && gauge->blinks == blinks, "the blinking stopped by the refuel");
    Expect(!world.FindAny("Dash/Lamp")->activeSelf(), "the lamp left off");

    // 12 l remain after the burn at 9 s, so six more burns reach 0 and Burn cancels itself.
    Play(world, 20);
    Expect(shown() == "Fuel: 0 l" && !gauge->IsInvoking("Burn"), "an empty tank, burning no more");
    std::printf("%s\n", failures ? "fuel_gauge: failed" : "fuel_gauge: passed");
    return failures ? 1 : 0;
}
