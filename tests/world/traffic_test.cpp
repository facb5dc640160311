#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "engine/vehicle/path_mover.h"
#include "tests/support/test_world.h"
#include "world/svetofor.h"
#include "world/traffic_move.h"
#include "world/traffic_wheels.h"

namespace kerb::test {
namespace {

struct TrafficCar {
    SceneObject* obj;
    TrafficMove* move;
    PathMover* mover;
    TrafficWheels* wheels;
    Collider* body;       // solid, on the tagged object
    SceneObject* volume;  // the trigger volume ahead of the car
};

class TrafficTest : public TestWorld {
  protected:
    // A traffic car as the city lays it out: mover, kinematic body, solid collider and
    // TrafficMove on the object tagged "car"; its first child the car body with renderer
    // and wheel spinner; an untagged child with the trigger volume reaching ahead.
    TrafficCar MakeTrafficCar(const char* name, std::vector<ObjectRef> path, float speed) {
        SceneObject* o = Create(name);
        o->SetActive(false);
        o->SetTag("car");
        SceneObject* body = Create("Body", o);
        body->AddComponent<Renderer>()->visibilityOverride = 1;
        auto* wheels = body->AddComponent<TrafficWheels>();
        wheels->forwardWheels = Create("FrontWheels", body);
        wheels->rearWheels = Create("RearWheels", body);
        wheels->speed = 3;
        SceneObject* volume = Create("Volume", o);
        volume->SetLocalPosition(Vec3(0, 0, 4));
        auto* trigger = volume->AddComponent<BoxCollider>();
        trigger->isTrigger = true;
        trigger->size = Vec3(2, 2, 6);
        auto* mover = o->AddComponent<PathMover>();
        mover->waypoints = std::move(path);
        mover->loop = false;
        mover->speed = speed;
        o->AddComponent<Rigidbody>()->isKinematic = true;
        auto* solid = o->AddComponent<BoxCollider>();
        solid->size = Vec3(2, 1.5f, 4);
        auto* move = o->AddComponent<TrafficMove>();
        o->SetActive(true);
        return {o, move, mover, wheels, solid, volume};
    }
    SceneObject* Waypoint(Vec3 p) {
        SceneObject* w = Create("Waypoint");
        w->SetPosition(p);
        return w;
    }
    // On a path of its own, far from every other car, so that only the contacts a test
    // makes by hand reach it.
    TrafficCar MakeParkedCar(const char* name) {
        float x = 500.0f * float(++lanes_);
        return MakeTrafficCar(name, {Waypoint(Vec3(x, 0, 0)), Waypoint(Vec3(x, 0, 1000))}, 10);
    }
    SceneObject* MakePlayer() {
        SceneObject* p = Create("PlayerCar");
        p->SetTag("Player");
        p->SetPosition(Vec3(-1000, 0, 0));
        p->AddComponent<BoxCollider>()->size = Vec3(2, 1.5f, 4);
        p->AddComponent<Rigidbody>()->isKinematic = true;
        return p;
    }
    static bool Driving(const TrafficCar& c) {
        return !c.move->braked && !c.mover->IsPaused() && c.wheels->enabled();
    }
    static bool Stopped(const TrafficCar& c) {
        return c.move->braked && c.mover->IsPaused() && !c.wheels->enabled();
    }

  private:
    int lanes_ = 0;
};

TEST_F(TrafficTest, CarAheadThatMovesTakesSpeedFromTheCarBehind) {
    TrafficCar behind = MakeParkedCar("Behind");
    TrafficCar ahead = MakeParkedCar("Ahead");
    Frames(1);
    behind.move->OnTriggerEnter(*ahead.body);
    EXPECT_FLOAT_EQ(behind.mover->speed, 9.75f);
    EXPECT_FLOAT_EQ(ahead.mover->speed, 10.25f);
    EXPECT_TRUE(Driving(behind));
    // Each contact hands over again; nothing restores the earlier speeds.
    behind.move->OnTriggerEnter(*ahead.body);
    EXPECT_FLOAT_EQ(behind.mover->speed, 10.0f);
    EXPECT_FLOAT_EQ(ahead.mover->speed, 10.5f);
    behind.move->OnTriggerExit(*ahead.body);
    Seconds(2);
    EXPECT_FLOAT_EQ(behind.mover->speed, 10.0f);
}

TEST_F(TrafficTest, StoppedCarAheadStopsTheCarBehindUntilOneSecondAfterItLeaves) {
    TrafficCar behind = MakeParkedCar("Behind");
    TrafficCar ahead = MakeParkedCar("Ahead");
    Frames(1);
    ahead.mover->Pause(0);
    behind.move->OnTriggerEnter(*ahead.body);
    EXPECT_TRUE(Stopped(behind));
    EXPECT_FLOAT_EQ(behind.mover->speed, 10);
    behind.move->OnTriggerExit(*ahead.body);
    Seconds(0.9f);
    EXPECT_TRUE(Stopped(behind));
    Seconds(0.2f);
    EXPECT_TRUE(Driving(behind));
}

TEST_F(TrafficTest, PlayerStopsTheCarAndReentryInsideTheSecondDoesNotRestopIt) {
    TrafficCar car = MakeParkedCar("Traffic");
    SceneObject* player = MakePlayer();
    Collider& body = *player->GetComponent<Collider>();
    Frames(1);

    car.move->OnTriggerEnter(body);
    EXPECT_TRUE(Stopped(car));
    car.move->OnTriggerExit(body);
    Seconds(0.5f);
    car.move->OnTriggerEnter(body);  // still braked: ignored
    Seconds(0.6f);
    EXPECT_TRUE(Driving(car));  // the first exit's second is over, the player still inside
    Seconds(2);
    EXPECT_TRUE(Driving(car));
    car.move->OnTriggerEnter(body);  // a new entry stops it again
    EXPECT_TRUE(Stopped(car));
}

TEST_F(TrafficTest, OtherTagsAndCarsWithoutMoverAreIgnored) {
    TrafficCar car = MakeParkedCar("Traffic");
    SceneObject* lamp = Create("Lamp");
    Collider& lampVolume = *lamp->AddComponent<SphereCollider>();
    SceneObject* wreck = Create("Wreck");
    wreck->SetTag("car");
    Collider& wreckVolume = *wreck->AddComponent<BoxCollider>();
    Frames(1);
    car.move->OnTriggerEnter(lampVolume);
    car.move->OnTriggerEnter(wreckVolume);
    EXPECT_TRUE(Driving(car));
    EXPECT_FLOAT_EQ(car.mover->speed, 10);
}

TEST_F(TrafficTest, StopNoExitEndsLastsSixHundredSeconds) {
    TrafficCar car = MakeParkedCar("Traffic");
    SceneObject* player = MakePlayer();
    Frames(1);
    car.move->OnTriggerEnter(*player->GetComponent<Collider>());
    world.SetTimeScale(20);  // 30 real seconds a stretch
    Seconds(599.0f / 20);
    EXPECT_TRUE(Stopped(car));
    Seconds(2.0f / 20);
    world.SetTimeScale(1);
    Frames(1);
    EXPECT_TRUE(Driving(car));
    car.move->OnTriggerEnter(*player->GetComponent<Collider>());
    EXPECT_TRUE(Stopped(car));
}

TEST_F(TrafficTest, WheelsSpinOnlyWhileVisibleAndDriving) {
    TrafficCar car = MakeParkedCar("Traffic");
    car.wheels->wheelDirection = Vec3(1, 0, 0);
    SceneObject* front = car.wheels->forwardWheels.get();
    SceneObject* rear = car.wheels->rearWheels.get();
    Frames(1);  // a visibility pass
    Quat start = front->localRotation();
    Frames(6);
    // 6 frames x 1/60 s x speed 3 x 100 = 30 degrees about the wheels' own x axis.
    Quat expected = start * AngleAxis(30, Vec3(1, 0, 0));
    EXPECT_NEAR(std::fabs(glm::dot(front->localRotation(), expected)), 1, 1e-5);
    EXPECT_NEAR(std::fabs(glm::dot(rear->localRotation(), expected)), 1, 1e-5);

    car.obj->GetChild(0)->GetComponent<Renderer>()->visibilityOverride = 0;
    Frames(1);
    Quat hidden = front->localRotation();
    Frames(10);
    EXPECT_EQ(front->localRotation(), hidden);

    // Back on screen: spinning again from the frame after the visibility pass.
    car.obj->GetChild(0)->GetComponent<Renderer>()->visibilityOverride = 1;
    Frames(1);
    Quat shown = front->localRotation();
    Frames(1);
    EXPECT_NE(front->localRotation(), shown);

    car.move->OnTriggerEnter(*MakePlayer()->GetComponent<Collider>());
    Frames(1);
    Quat braked = front->localRotation();
    Frames(10);
    EXPECT_EQ(front->localRotation(), braked);
}

// Two cars on one road, moved by their movers and seen by the physics.
class TrafficRoadTest : public TrafficTest {
  protected:
    TrafficCar behind{}, ahead{};
    SceneObject* player = nullptr;

    void SetUp() override {
        SceneObject* start = Waypoint(Vec3(0, 0, 0));
        SceneObject* further = Waypoint(Vec3(0, 0, 30));
        SceneObject* end = Waypoint(Vec3(0, 0, 5000));
        behind = MakeTrafficCar("Behind", {start, further, end}, 12);
        ahead = MakeTrafficCar("Ahead", {further, end}, 8);
        player = MakePlayer();
        Frames(1);
    }
    float Gap() const { return ahead.obj->position().z - behind.obj->position().z; }
    // Frames until the condition holds, at most `seconds`; false when it never did.
    template <class F>
    bool Until(F done, float seconds) {
        for (int i = 0; i < int(seconds * 60); ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
};

TEST_F(TrafficRoadTest, FasterCarBehindTakesSpeedJustBelowTheCarAhead) {
    ASSERT_TRUE(Until([&] { return behind.mover->speed != 12; }, 10));
    EXPECT_FLOAT_EQ(behind.mover->speed, 7.75f);
    EXPECT_FLOAT_EQ(ahead.mover->speed, 8.25f);
    // The volume reaches 7 ahead of the car and the body 2 behind the one ahead.
    EXPECT_NEAR(Gap(), 9, 0.5f);
    Seconds(10);
    EXPECT_GT(Gap(), 9 + 0.5f * 9);
    EXPECT_FLOAT_EQ(behind.mover->speed, 7.75f);
    EXPECT_TRUE(Driving(behind));
    EXPECT_TRUE(Driving(ahead));
}

TEST_F(TrafficRoadTest, PlayerStopsTheCarAheadAndTheCarBehindQueues) {
    EnterTrigger(ahead.volume, player);
    EXPECT_TRUE(Stopped(ahead));
    float stoppedAt = ahead.obj->position().z;
    // The car behind comes up to the stopped one and stops too, without a speed hand-over.
    ASSERT_TRUE(Until([&] { return behind.move->braked; }, 5));
    EXPECT_TRUE(Stopped(behind));
    EXPECT_FLOAT_EQ(behind.mover->speed, 12);
    Seconds(3);
    EXPECT_FLOAT_EQ(ahead.obj->position().z, stoppedAt);
    EXPECT_NEAR(Gap(), 9, 0.5f);

    LeaveTrigger(player);
    Seconds(0.8f);
    EXPECT_TRUE(Stopped(ahead));
    Seconds(0.25f);
    EXPECT_TRUE(Driving(ahead));
    EXPECT_TRUE(Stopped(behind));  // until a second after the car ahead has pulled out
    ASSERT_TRUE(Until([&] { return Driving(behind); }, 2));
    EXPECT_GT(Gap(), 9);
}

TEST_F(TrafficRoadTest, PlayerBackInsideTheSecondDoesNotHoldTheCar) {
    EnterTrigger(ahead.volume, player);
    ASSERT_TRUE(Stopped(ahead));
    LeaveTrigger(player);
    Seconds(0.4f);
    EnterTrigger(ahead.volume, player);
    EXPECT_TRUE(Stopped(ahead));
    Seconds(0.6f);
    // The second from the exit is over: it drives on with the player still in its volume.
    EXPECT_TRUE(Driving(ahead));
    Seconds(2);
    EXPECT_TRUE(Driving(ahead));
    EXPECT_GT(ahead.obj->position().z, player->position().z);
    EnterTrigger(ahead.volume, player);
    EXPECT_TRUE(Stopped(ahead));
}

TEST_F(TestWorld, PoleFallsOnTheFirstPlayerHitOnly) {
    SceneObject* pole = Create("Svetofor");
    pole->SetPosition(Vec3(0, 2, 0));
    auto* light = pole->AddComponent<svetofor>();
    pole->AddComponent<BoxCollider>()->size = Vec3(0.5f, 4, 0.5f);
    auto hit = [&](SceneObject* car) {
        car->SetPosition(Vec3(0, 1, 0));
        Frames(3);
        car->SetPosition(Vec3(0, 1, -50));
        Frames(3);
    };
    auto makeCar = [&](const char* name, const char* tag) {
        SceneObject* car = Create(name);
        car->SetTag(tag);
        car->SetPosition(Vec3(0, 1, -50));
        car->AddComponent<BoxCollider>()->size = Vec3(2, 1.5f, 4);
        car->AddComponent<Rigidbody>()->isKinematic = true;
        return car;
    };
    SceneObject* traffic = makeCar("Traffic", "car");
    SceneObject* player = makeCar("PlayerCar", "Player");

    hit(traffic);
    EXPECT_FALSE(light->triggered);
    EXPECT_EQ(pole->GetComponent<Rigidbody>(), nullptr);

    hit(player);
    EXPECT_TRUE(light->triggered);
    ASSERT_EQ(pole->GetComponents<Rigidbody>().size(), 1u);
    pole->GetComponent<Rigidbody>()->useGravity = false;  // keep it in reach for the next hit
    pole->SetPosition(Vec3(0, 2, 0));
    hit(player);
    EXPECT_EQ(pole->GetComponents<Rigidbody>().size(), 1u);
}

TEST_F(TestWorld, KnockedPoleFallsOverAndComesToRest) {
    SceneObject* pole = Create("Svetofor");
    pole->SetPosition(Vec3(0, 2, 0));  // standing on the ground
    pole->AddComponent<svetofor>();
    pole->AddComponent<BoxCollider>()->size = Vec3(0.5f, 4, 0.5f);
    SceneObject* player = Create("PlayerCar");
    player->SetTag("Player");
    player->SetPosition(Vec3(0, 0.75f, -3.5f));
    player->AddComponent<BoxCollider>()->size = Vec3(2, 1.5f, 4);
    player->AddComponent<Rigidbody>()->isKinematic = true;
    // The car drives through the pole's foot at 6 m/s for a second, then stands.
    for (int i = 0; i < 60; ++i) {
        player->SetPosition(player->position() + Vec3(0, 0, 0.1f));
        Frames(1);
    }
    ASSERT_NE(pole->GetComponent<Rigidbody>(), nullptr);
    Seconds(4);
    Vec3 up = pole->rotation() * kUp;
    EXPECT_LT(up.y, 0.5f) << "fallen over";
    EXPECT_LT(glm::length(pole->GetComponent<Rigidbody>()->velocity), 0.05f) << "at rest";
    EXPECT_GT(pole->position().y, 0.2f) << "lying on the ground, not in it";
    EXPECT_LT(pole->position().y, 0.35f);
}

}  // namespace
}  // namespace kerb::test
