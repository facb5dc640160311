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
    Collider* volume;
};

class TrafficTest : public TestWorld {
  protected:
    // A traffic car as the city lays it out: mover, trigger volume ahead and TrafficMove on
    // the object tagged "car"; the body (first child) with its renderer and wheel spinner.
    TrafficCar MakeTrafficCar(const char* name, std::vector<Vec3> path, float speed) {
        SceneObject* o = Create(name);
        o->SetActive(false);
        o->SetTag("car");
        SceneObject* body = Create("Body", o);
        body->AddComponent<Renderer>()->visibilityOverride = 1;
        auto* wheels = body->AddComponent<TrafficWheels>();
        wheels->forwardWheels = Create("FrontWheels", body);
        wheels->rearWheels = Create("RearWheels", body);
        wheels->speed = 3;
        auto* mover = o->AddComponent<PathMover>();
        mover->points = std::move(path);
        mover->loop = false;
        mover->speed = speed;
        auto* volume = o->AddComponent<BoxCollider>();
        volume->isTrigger = true;
        volume->size = Vec3(2, 2, 6);
        volume->center = Vec3(0, 0, 4);  // reaches ahead of the car
        // The traffic car's own body, so that it shows in other cars' volumes.
        auto* kinematic = o->AddComponent<Rigidbody>();
        kinematic->isKinematic = true;
        auto* move = o->AddComponent<TrafficMove>();
        o->SetActive(true);
        return {o, move, mover, wheels, volume};
    }
    // On a path of its own, far from every other car, so that only the contacts a test
    // makes by hand reach it.
    TrafficCar MakeParkedCar(const char* name) {
        float x = 500.0f * float(++lanes_);
        return MakeTrafficCar(name, {Vec3(x, 0, 0), Vec3(x, 0, 1000)}, 10);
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
    behind.move->OnTriggerEnter(*ahead.volume);
    EXPECT_FLOAT_EQ(behind.mover->speed, 9.75f);
    EXPECT_FLOAT_EQ(ahead.mover->speed, 10.25f);
    EXPECT_TRUE(Driving(behind));
    // Each contact hands over again; nothing restores the earlier speeds.
    behind.move->OnTriggerEnter(*ahead.volume);
    EXPECT_FLOAT_EQ(behind.mover->speed, 10.0f);
    EXPECT_FLOAT_EQ(ahead.mover->speed, 10.5f);
    behind.move->OnTriggerExit(*ahead.volume);
    Seconds(2);
    EXPECT_FLOAT_EQ(behind.mover->speed, 10.0f);
}

TEST_F(TrafficTest, StoppedCarAheadStopsTheCarBehindUntilOneSecondAfterItLeaves) {
    TrafficCar behind = MakeParkedCar("Behind");
    TrafficCar ahead = MakeParkedCar("Ahead");
    Frames(1);
    ahead.mover->Pause(0);
    behind.move->OnTriggerEnter(*ahead.volume);
    EXPECT_TRUE(Stopped(behind));
    EXPECT_FLOAT_EQ(behind.mover->speed, 10);
    behind.move->OnTriggerExit(*ahead.volume);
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

    car.obj->GetChild(0)->GetComponent<Renderer>()->visibilityOverride = 1;
    car.move->OnTriggerEnter(*MakePlayer()->GetComponent<Collider>());
    Frames(1);
    Quat braked = front->localRotation();
    Frames(10);
    EXPECT_EQ(front->localRotation(), braked);
}

TEST_F(TestWorld, PoleFallsOnTheFirstPlayerHitOnly) {
    SceneObject* pole = Create("Svetofor");
    auto* light = pole->AddComponent<svetofor>();
    pole->AddComponent<BoxCollider>();
    SceneObject* player = Create("PlayerCar");
    player->SetTag("Player");
    auto* playerBody = player->AddComponent<Rigidbody>();
    SceneObject* traffic = Create("Traffic");
    traffic->SetTag("car");
    auto* trafficBody = traffic->AddComponent<Rigidbody>();

    light->OnCollisionEnter(Collision{nullptr, traffic, trafficBody, Vec3(0)});
    EXPECT_FALSE(light->triggered);
    EXPECT_EQ(pole->GetComponent<Rigidbody>(), nullptr);

    light->OnCollisionEnter(Collision{nullptr, player, playerBody, Vec3(0)});
    EXPECT_TRUE(light->triggered);
    EXPECT_EQ(pole->GetComponents<Rigidbody>().size(), 1u);
    light->OnCollisionEnter(Collision{nullptr, player, playerBody, Vec3(0)});
    EXPECT_EQ(pole->GetComponents<Rigidbody>().size(), 1u);
}

}  // namespace
}  // namespace kerb::test
