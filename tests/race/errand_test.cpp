// The errand points: the car theft and its drop-off, the pick-up and the message point.
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/vehicle.h"
#include "race/get_theft_auto.h"
#include "race/message_to_status.h"
#include "race/put_theft_auto.h"
#include "race/took_stuff.h"
#include "tests/race/race_scene.h"

namespace kerb::test {
namespace {

class Errands : public RaceScene {
  protected:
    // Plain pointers into one built car, which the scene owns; MakeCar() fills in all four.
    struct Car {
        SceneObject* root;
        Rigidbody* body;
        DriverInput* input;
        Collider* collider;
    };
    Car own{}, stolen{};
    FollowCamera* cam = nullptr;
    GetTheftAuto* theft = nullptr;
    PutTheftAuto* dropOff = nullptr;
    SceneObject *theftPoint = nullptr, *putPoint = nullptr;

    // The root and the collider carry separate tags, and the errand points go by the collider's.
    // The driven flag decides whether the car's input starts enabled, so of the two cars in the
    // theft one answers to the player at first.
    Car MakeCar(const char* name, const char* tag, const char* colliderTag, bool driven, Vec3 at) {
        Car c;
        c.root = Create(name);
        c.root->SetTag(tag);
        c.root->SetPosition(at);
        c.body = c.root->AddComponent<Rigidbody>();
        c.root->AddComponent<CarController>();
        c.input = c.root->AddComponent<DriverInput>();
        c.input->SetEnabled(driven);
        c.collider = CarCollider((std::string(name) + "Body").c_str(), colliderTag, c.root);
        return c;
    }

    // The drop-off is built before the theft point because the theft point refers to it. All
    // references and messages are set before EndBuilding(), so they are in place when the
    // components start.
    void BuildTheft() {
        BuildScene({});
        world.BeginBuilding();
        own = MakeCar("PlayerCar", "Player", "CarCollider", true, Vec3(-50, 0, 0));
        stolen = MakeCar("TheftCar", "Untagged", "Untagged", false, Vec3(50, 0, 0));
        cam = Create("Multipurpose Camera Rig")->AddComponent<FollowCamera>();
        cam->SetTarget(own.root);
        putPoint = TriggerVolume("DropOff", Vec3(0, 0, 200));
        dropOff = putPoint->AddComponent<PutTheftAuto>();
        dropOff->theftCar = stolen.root;
        dropOff->cam = cam;
        theftPoint = TriggerVolume("TheftPoint", Vec3(0, 0, 100));
        theft = theftPoint->AddComponent<GetTheftAuto>();
        theft->putPoint = putPoint;
        theft->theftCar = stolen.root;
        // This is the collider's own object, not the car's root, because its tag is the one that
        // later changes to "CarCollider".
        theft->mainTheftCollider = &stolen.collider->gameObject();
        theft->cam = cam;
        theft->startMessage = "Steal the red car";
        theft->triggerMessage = "Bring it to the garage";
        world.EndBuilding();
        Frames(1);
    }
};

TEST_F(Errands, TheftErrandEndToEnd) {
    BuildTheft();
    // The drop-off was built active; the theft point switched it off as it started, and turns it
    // on again at the theft.
    EXPECT_FALSE(On(putPoint));
    EXPECT_EQ(gui->StatusText(), "");
    // Messages from the errand points appear one second after they are posted: the line is empty
    // at first and filled by 1.05 s.
    Seconds(1.05f);
    EXPECT_EQ(gui->StatusText(), "Steal the red car");

    // The theft: own car parked, controls and camera on the stolen car.
    own.body->velocity = Vec3(0, 0, 12);
    own.body->angularVelocity = Vec3(0, 0.5f, 0);
    Drive(theftPoint, own.collider);
    EXPECT_TRUE(On(putPoint));
    EXPECT_EQ(own.body->velocity, Vec3(0));
    EXPECT_EQ(own.body->angularVelocity, Vec3(0));
    EXPECT_TRUE(own.body->isKinematic);
    EXPECT_FALSE(own.input->enabled());
    EXPECT_TRUE(stolen.input->enabled());
    EXPECT_EQ(cam->target.get(), stolen.root);
    // The drop-off and controls change at once, but the new message is still waiting out its
    // second, so the old one stays.
    EXPECT_EQ(gui->StatusText(), "Steal the red car");
    Seconds(1.05f);
    EXPECT_EQ(gui->StatusText(), "Bring it to the garage");

    // For 5 s the stolen car does not count as the player's car.
    Drive(putPoint, stolen.collider);
    EXPECT_TRUE(stolen.input->enabled());
    EXPECT_FALSE(stolen.body->isKinematic);
    // The waits of 1.05 and 3.6 s make 4.65 s, and the rest passes inside Drive(). The next 0.25 s
    // carries the clock over the 5 s mark, where the tag changes.
    Seconds(3.6f);  // about 4.85 s since the theft
    EXPECT_EQ(stolen.collider->gameObject().tag(), "Untagged");
    Seconds(0.25f);
    EXPECT_EQ(stolen.collider->gameObject().tag(), "CarCollider");

    // The drop-off: stolen car parked, own controls back; camera and release 1 s later.
    stolen.body->velocity = Vec3(3, 0, 0);
    Drive(putPoint, stolen.collider);
    EXPECT_FALSE(stolen.input->enabled());
    EXPECT_TRUE(stolen.body->isKinematic);
    EXPECT_EQ(stolen.body->velocity, Vec3(0));
    EXPECT_TRUE(own.input->enabled());
    // The controls are already back with the own car while the camera stays on the stolen one,
    // because the camera moves together with the release of the parked car.
    EXPECT_EQ(cam->target.get(), stolen.root);
    Seconds(0.85f);  // about 0.93 s since the drop-off
    EXPECT_EQ(cam->target.get(), stolen.root);
    EXPECT_TRUE(own.body->isKinematic);
    Seconds(0.1f);
    EXPECT_EQ(cam->target.get(), own.root);
    EXPECT_FALSE(own.body->isKinematic);

    // The tag stays: the stolen car, parked at the drop-off, is taken again at the theft
    // point, and can be driven this time too.
    ASSERT_TRUE(stolen.body->isKinematic);
    Drive(theftPoint, stolen.collider);
    EXPECT_TRUE(own.body->isKinematic);
    EXPECT_FALSE(own.input->enabled());
    EXPECT_TRUE(stolen.input->enabled());
    EXPECT_FALSE(stolen.body->isKinematic);
    EXPECT_EQ(cam->target.get(), stolen.root);
}

TEST_F(Errands, OtherCollidersLeaveEveryPointAlone) {
    BuildTheft();
    world.BeginBuilding();
    SceneObject* pickup = TriggerVolume("Pickup", Vec3(0, 0, 300));
    auto* took = pickup->AddComponent<TookStuff>();
    SceneObject* endPoint = Create("EndPoint");
    took->endPoint = endPoint;
    SceneObject* sign = TriggerVolume("Sign", Vec3(0, 0, 400));
    sign->AddComponent<MessageToStatus>()->message = "Turn left";
    world.EndBuilding();
    // This lets the start messages come out first; otherwise one of them could replace "before"
    // and look like an effect of the traffic car.
    Seconds(1.1f);
    gui->SetMissionString("before");
    Collider* traffic = CarCollider("Traffic", "Traffic");
    // The drop-off is left out because it stays switched off until a theft.
    for (SceneObject* p : {theftPoint, pickup, sign})
        Drive(p, traffic);
    // Trigger messages are a second late, so checking straight after the drives would miss one
    // posted by mistake.
    Seconds(1.1f);
    EXPECT_EQ(gui->StatusText(), "before");
    EXPECT_FALSE(On(putPoint));
    EXPECT_FALSE(On(endPoint));
    EXPECT_TRUE(own.input->enabled());
    EXPECT_EQ(cam->target.get(), own.root);
    EXPECT_FALSE(stolen.body->isKinematic);
}

TEST_F(Errands, PickUpAndMessagePoints) {
    BuildScene({});
    world.BeginBuilding();
    SceneObject* pickup = TriggerVolume("Pickup", Vec3(0, 0, 300));
    auto* took = pickup->AddComponent<TookStuff>();
    SceneObject* endPoint = Create("EndPoint");
    took->endPoint = endPoint;
    took->startMessage = "Pick up the parcel";
    took->triggerMessage = "Deliver it";
    SceneObject* sign = TriggerVolume("Sign", Vec3(0, 0, 400));
    sign->AddComponent<MessageToStatus>()->message = "Mind the bridge";
    world.EndBuilding();
    Frames(1);
    EXPECT_FALSE(On(endPoint));
    Seconds(1.05f);
    EXPECT_EQ(gui->StatusText(), "Pick up the parcel");

    Collider* car = CarCollider("CarBody");
    // The sign writes its message directly, while the pick-up point posts its own with a delay.
    // Driving through both in turn therefore leaves the sign's text up until the second has
    // passed.
    Drive(sign, car);
    EXPECT_EQ(gui->StatusText(), "Mind the bridge");  // at once
    Drive(pickup, car);
    EXPECT_TRUE(On(endPoint));
    EXPECT_EQ(gui->StatusText(), "Mind the bridge");
    Seconds(1.05f);
    EXPECT_EQ(gui->StatusText(), "Deliver it");

    // The gold count takes the line back.
    gui->SetMissionString("Gold", " / 4");
    Drive(sign, car);
    gui->UpdateMissionStatus("2");
    EXPECT_EQ(gui->StatusText(), "Gold 2  / 4");

    // The set-up ran once: switching the point off and on posts no start message again.
    pickup->SetActive(false);
    pickup->SetActive(true);
    gui->SetMissionString("after");
    // One and a half seconds is longer than the message delay, so a repeated start message would
    // have replaced "after". The end point staying on shows that the hiding done at the start was
    // not repeated either.
    Seconds(1.5f);
    EXPECT_EQ(gui->StatusText(), "after");
    EXPECT_TRUE(On(endPoint));
}

// The one-second wait runs on play time. Three frozen seconds bring nothing, and after unfreezing
// the message still needs its second.
TEST_F(Errands, MessagesWaitWhilePlayIsFrozen) {
    BuildScene({});
    world.BeginBuilding();
    auto* took = Create("Pickup")->AddComponent<TookStuff>();
    took->startMessage = "Pick up the parcel";
    world.EndBuilding();
    // This frame starts the component, so its message is already waiting when play freezes.
    Frames(1);
    gui->Paused();
    Seconds(3);
    EXPECT_EQ(gui->StatusText(), "");
    gui->Unpaused();
    Seconds(1.05f);
    EXPECT_EQ(gui->StatusText(), "Pick up the parcel");
}

}  // namespace
}  // namespace kerb::test
