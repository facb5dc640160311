/*
 * Tests the part components, the palette and the ride height on small cars wired by hand. A car
 * stays off while its components are filled in, is then switched on, and each choice arrives as an
 * OnBtnPart message with true for chosen and false for not chosen, or through the tuning
 * controller in the garage ride-height test. The checks read the scene itself: copies under the
 * chassis, material instances, positions and button states. Several send the same choice twice or
 * come back to it, to tell effects that add up from those that don't.
 */
#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "garage/car_locker.h"
#include "garage/car_part_category.h"
#include "garage/color_setting.h"
#include "garage/common_part.h"
#include "garage/length_setting.h"
#include "garage/replaceable_part.h"
#include "garage/textured_part.h"
#include "garage/tuning_controller.h"
#include "tests/support/test_world.h"

namespace kerb {

// Stands in for the vehicle package's impact deformation: notes the meshes it is offered.
class DeformProbe : public Component {
  public:
    std::vector<std::string> offered;
    void SetDeformMeshes(Ref<MeshFilter> mesh) {
        // A null mesh is noted as "?" so that it shows up in the comparison of names instead of
        // stopping the test.
        offered.push_back(mesh ? mesh->gameObject().name() : "?");
    }

    KERB_DECLARE(DeformProbe, KERB_OPS(SetDeformMeshes))
};

namespace {

class TuningPartsTest : public test::TestWorld {
  protected:
    // car -> "Tuning" -> Category0 -> Part; returns the part object, switched off.
    SceneObject* PartObject(SceneObject*& car) {
        // The car is handed back through the parameter, still off, so the caller can add
        // components and set their fields before anything becomes active.
        car = Create("Car");
        car->SetActive(false);
        SceneObject* tuning = Create("Tuning", car);
        tuning->SetTag("Tuning");
        return Create("Part", Create("Category0", tuning));
    }
    SceneObject* WithMesh(std::string name, SceneObject* parent = nullptr) {
        SceneObject* o = Create(std::move(name), parent);
        o->AddComponent<MeshFilter>()->mesh = world.assets().Add<Mesh>("m");
        return o;
    }
};

TEST_F(TuningPartsTest, ReplaceablePartInstallsOneScaledCopyAtTheChassisAndOffersItsMeshes) {
    SceneObject* car = nullptr;
    SceneObject* partObj = PartObject(car);
    auto* deform = car->AddComponent<DeformProbe>();
    SceneObject* chassis = Create("Chassis", car);
    chassis->SetPosition(Vec3(1, 0, 2));
    chassis->SetRotation(Euler(0, 90, 0));

    SceneObject* model = WithMesh("Spoiler");
    model->SetLocalScale(Vec3(2));
    model->SetLayer(3);
    // A and C are direct children with meshes. B has no mesh of its own, only a child that has
    // one, so neither B nor G may appear in the offered list.
    WithMesh("A", model);
    WithMesh("G", Create("B", model));  // a grandchild: not offered
    WithMesh("C", model);

    auto* part = partObj->AddComponent<ReplaceablePart>();
    part->tuningPart = model;
    part->chassis = chassis;
    part->correctionAngle = Vec3(0, 90, 0);
    part->correctionPos = Vec3(0, 0, 1);
    car->SetActive(true);
    // The test never sets this field; the part has found its car by the time the car is on.
    EXPECT_EQ(part->car.get(), car);

    partObj->SendMessage("OnBtnPart", true);
    partObj->SendMessage("OnBtnPart", true);  // a copy is there already
    SceneObject* first = part->installedPart.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(chassis->childCount(), 1);
    EXPECT_EQ(first->parent(), chassis);
    // The copy's scale is set, not multiplied: the model's 2 is dropped, where multiplying would
    // give 1.25.
    EXPECT_EQ(first->localScale(), Vec3(0.625f));
    // Only the copy's top object changes layer, from the model's 3 to 9. Its children stay on 0.
    EXPECT_EQ(first->layer(), 9);
    EXPECT_EQ(first->GetChild(0)->layer(), 0);
    // Turned by the correction, then moved along its own turned axes: 180 degrees about y
    // in all, so its forward is world -z.
    EXPECT_LT(AngleBetween(first->rotation(), Euler(0, 180, 0)), 0.01f);
    // The chassis stands at (1, 0, 2), and one unit along world -z leads to (1, 0, 1). Moving
    // before the correction turn would shift the copy along x instead.
    EXPECT_NEAR(glm::distance(first->position(), Vec3(1, 0, 1)), 0, 1e-4f);
    // The model's own mesh comes first, then its direct children in order. Each name appears once
    // although the message was sent twice.
    EXPECT_EQ(deform->offered, (std::vector<std::string>{"Spoiler", "A", "C"}));

    partObj->SendMessage("PaintPart");
    partObj->SendMessage("OnBtnPart", false);
    // The removed copy is looked for only after a frame has run.
    Frames(1);
    EXPECT_EQ(chassis->childCount(), 0);
    EXPECT_FALSE(part->installedPart);
    partObj->SendMessage("OnBtnPart", true);
    EXPECT_EQ(chassis->childCount(), 1);
    EXPECT_NE(part->installedPart.get(), nullptr);

    // No model, or a model without meshes: nothing installed, nothing offered.
    deform->offered.clear();
    // The copy fitted above has to go first: a part with a copy in place installs no other, so the
    // cases below would never be reached.
    part->HideTuningPart();
    part->tuningPart = Create("Bare");
    part->ShowTuningPart();
    part->HideTuningPart();
    part->tuningPart = nullptr;
    part->ShowTuningPart();
    EXPECT_FALSE(part->installedPart);
    EXPECT_TRUE(deform->offered.empty());
}

TEST_F(TuningPartsTest, TexturedPartChangesOnlyTheRenderersOwnMaterial) {
    SceneObject* car = nullptr;
    SceneObject* partObj = PartObject(car);
    auto* shared = world.assets().Add<Material>("lights");
    SceneObject* lamp = Create("Lamp", car);
    auto* rend = lamp->AddComponent<Renderer>();
    rend->materials = {shared};
    auto* part = partObj->AddComponent<TexturedPart>();
    part->tuningTexture = world.assets().Add<Texture>("main");
    part->tuningIlluminTexture = world.assets().Add<Texture>("glow");
    part->texturingModel = lamp;
    car->SetActive(true);

    partObj->SendMessage("OnBtnPart", false);
    // Checked before the test asks for an instance itself. A part that is not chosen must leave
    // the renderer on the shared material.
    EXPECT_FALSE(rend->HasMaterialInstance());
    partObj->SendMessage("OnBtnPart", true);
    EXPECT_EQ(rend->GetMaterialInstance()->GetTexture("_MainTex"), part->tuningTexture);
    EXPECT_EQ(rend->GetMaterialInstance()->GetTexture("_Illum"), part->tuningIlluminTexture);
    // The shared material stays without a texture, so other objects wearing it would not change
    // with this lamp.
    EXPECT_EQ(shared->GetTexture("_MainTex"), nullptr);
}

// Three ride heights in one category, chosen through the garage's tuning controller.
TEST_F(TuningPartsTest, RideHeightInTheGarageMovesWheelsAndCarFromTheirBaseHeights) {
    SceneObject* car = Create("Car");
    car->SetActive(false);
    car->SetLocalPosition(Vec3(5, 1, 7));
    car->AddComponent<CarLocker>();
    SceneObject* wheels[2] = {Create("WheelL", car), Create("WheelR", car)};
    for (SceneObject* w : wheels)
        w->SetLocalPosition(Vec3(0.8f, 0.3f, 1.2f));
    SceneObject* tuning = Create("Tuning", car);
    tuning->SetTag("Tuning");
    Create("Colors", tuning)->AddComponent<ColorSetting>();
    auto* category = Create("Category0", tuning)->AddComponent<CarPartCategory>();
    const float deltas[] = {0, 0.1f, -0.1f};
    for (int j = 0; j < 3; ++j) {
        SceneObject* p = Create("Part" + std::to_string(j), &category->gameObject());
        auto* common = p->AddComponent<CommonPart>();
        common->carPartIndex = j;
        // Parts go into the list in index order, so button number j reaches the part whose delta
        // is deltas[j].
        category->parts.push_back(common);
        auto* len = p->AddComponent<LengthSetting>();
        len->isGarage = true;
        len->wheelDeltaPosY = deltas[j];
        len->wheels = {wheels[0], wheels[1]};
    }
    car->SetActive(true);
    auto* ctrl = Create("TuningController")->AddComponent<TuningController>();
    ctrl->isGarage = true;
    // Loading leaves category 0 current with part 0 fitted, so the presses below need no
    // OnBtnCategory call and the first one, part 1, is a real change.
    ctrl->SetCurrentCar(car);

    // Heights count from the bases, 0.3 for a wheel and 1 for the car. Delta 0.1 lifts the wheels
    // to 0.4 and lowers the car by half of it, to 0.95; delta -0.1 puts the wheels at 0.2 and
    // raises the car by one and a half times as much, to 1.15. Part 1 is chosen again at the end:
    // the same result shows that earlier choices don't add up.
    struct Case {
        int part;
        float wheelY, carY;
    } cases[] = {{1, 0.4f, 0.95f}, {2, 0.2f, 1.15f}, {0, 0.3f, 1.0f}, {1, 0.4f, 0.95f}};
    for (const Case& c : cases) {
        ctrl->OnBtnPart(c.part);
        EXPECT_NEAR(wheels[1]->localPosition().y, c.wheelY, 1e-5f) << c.part;
        EXPECT_NEAR(car->localPosition().y, c.carY, 1e-5f) << c.part;
    }
    // Only the heights may change; the other coordinates keep the exact values they were given.
    EXPECT_EQ(car->localPosition().x, 5);
    EXPECT_EQ(wheels[0]->localPosition().z, 1.2f);
}

TEST_F(TuningPartsTest, RideHeightInADrivingSceneLowersTheBodyPiecesAtEachChoice) {
    SceneObject* car = nullptr;
    SceneObject* partObj = PartObject(car);
    car->SetLocalPosition(Vec3(0, 1, 0));
    SceneObject* wheel = Create("Wheel", car);
    wheel->SetLocalPosition(Vec3(0, 0.3f, 0));
    SceneObject* skirt = Create("Skirt", car);
    skirt->SetLocalPosition(Vec3(0, 0.5f, 0));
    auto* len = partObj->AddComponent<LengthSetting>();
    len->wheelDeltaPosY = 0.1f;
    len->wheels = {wheel};
    len->carParts = {skirt};
    auto* springs = car->AddComponent<CarController>();
    car->SetActive(true);

    partObj->SendMessage("OnBtnPart", false);
    EXPECT_FLOAT_EQ(skirt->localPosition().y, 0.5f);
    EXPECT_FLOAT_EQ(springs->rideHeight, 0.0f);
    partObj->SendMessage("OnBtnPart", true);
    partObj->SendMessage("OnBtnPart", true);
    // The body pieces go down by the delta at every true message: 0.5 - 0.1 - 0.1 = 0.3. The ride
    // height is set and not summed, so it is -0.1 after two messages as after one.
    EXPECT_NEAR(skirt->localPosition().y, 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(springs->rideHeight, -0.1f) << "the car's springs are shorter too";
    EXPECT_NEAR(springs->Build().suspensionRest, 0.2f, 1e-5f);
    // Unlike in the garage, the wheel and the car keep their positions here; the springs carry the
    // change.
    EXPECT_FLOAT_EQ(wheel->localPosition().y, 0.3f);
    EXPECT_FLOAT_EQ(car->localPosition().y, 1.0f);
}

TEST_F(TuningPartsTest, ColorSettingPaintsOnFirstStartAndSetsUpItsButtonsOnce) {
    SceneObject* car = Create("Car");
    car->SetActive(false);
    auto* shared = world.assets().Add<Material>("paint");
    shared->SetTexture("_MainTex", world.assets().Add<Texture>("metal"));
    auto* glass = world.assets().Add<Material>("glass");
    SceneObject* body = Create("Body", car);
    auto* bodyRend = body->AddComponent<Renderer>();
    // The body starts with another material, so finding the metal texture on it later proves that
    // the palette replaced it.
    bodyRend->materials = {glass};
    SceneObject* trim = Create("Trim", car);  // no renderer: skipped
    // The buttons are not children of the car, so they keep their state while it is switched off
    // and can serve several cars.
    std::vector<SceneObject*> buttons;
    for (int i = 0; i < 3; ++i)
        buttons.push_back(Create("Btn" + std::to_string(i)));
    for (SceneObject* b : buttons)
        b->AddComponent<Image>();
    auto* palette = Create("Colors", car)->AddComponent<ColorSetting>();
    palette->carColor = Color::Yellow();
    palette->carMaterial = {shared, shared};
    palette->colorableParts = {body, trim};
    // Two colours for three buttons: the third has nothing to offer and is switched off. The low
    // alpha of the second colour tells the button, which takes btnOpacity (0.5), from the car,
    // which keeps 0.2.
    palette->carColors = {Color::Red(), Color{0, 0, 1, 0.2f}};
    palette->colorBtns = {buttons[0], buttons[1], buttons[2]};
    palette->btnOpacity = 0.5f;
    car->SetActive(true);
    Frames(1);

    // The piece wears its own copy of the palette's material.
    EXPECT_EQ(bodyRend->material()->GetTexture("_MainTex"), shared->GetTexture("_MainTex"));
    // The first paint is carColor, which is not an entry of the palette.
    EXPECT_EQ(bodyRend->GetMaterialInstance()->GetColor("_Color"), Color::Yellow());
    EXPECT_EQ(buttons[1]->GetComponent<Image>()->color, (Color{0, 0, 1, 0.5f}));
    EXPECT_FALSE(buttons[2]->activeSelf());

    palette->SetColor(1);
    EXPECT_EQ(bodyRend->GetMaterialInstance()->GetColor("_Color"), (Color{0, 0, 1, 0.2f}));
    EXPECT_NE(shared->GetColor("_Color"), (Color{0, 0, 1, 0.2f}));

    // Shown again later: the buttons keep what another car may have set on them.
    buttons[2]->SetActive(true);
    car->SetActive(false);
    car->SetActive(true);
    Frames(1);
    EXPECT_TRUE(buttons[2]->activeSelf());
}

}  // namespace

// This file's own types, known by name as the game's are.
[[maybe_unused]] const bool kLocalTypes = kerb::test::RegisterTypes<DeformProbe>();

}  // namespace kerb
