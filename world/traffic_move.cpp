#include "world/traffic_move.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/vehicle/path_mover.h"
#include "world/traffic_wheels.h"

namespace kerb {

namespace {
// A stop that nothing clears ends by itself after this long.
constexpr float kBrakeSeconds = 600;
constexpr float kSpeedHandOver = 0.25f;
}  // namespace

void TrafficMove::OnStart() {
    SceneObject& self = gameObject();
    myTrans = self;
    sm = self.GetComponent<PathMover>();
    if (!sm) Log::Warning(fmt::format("TrafficMove on \"{}\": no PathMover", self.Path()));
    carMesh = self.GetChild(0);
    if (SceneObject* mesh = carMesh.get()) wheels = mesh->GetComponent<TrafficWheels>();
    if (!wheels)
        Log::Warning(
            fmt::format("TrafficMove on \"{}\": no TrafficWheels on the car body", self.Path()));
}

void TrafficMove::OnUpdate() {
    // The mover's own pause ran out with nothing having cleared the stop: the car drives
    // on, so it is no longer braked and must stop for the next obstacle again.
    if (!braked) return;
    PathMover* mine = sm.get();
    if (!mine || mine->IsPaused()) return;
    braked = false;
    if (TrafficWheels* w = wheels.get()) w->SetEnabled(true);
}

void TrafficMove::OnTriggerEnter(Collider& other) {
    SceneObject& o = other.gameObject();
    if (o.CompareTag("car")) {
        PathMover* ahead = o.GetComponent<PathMover>();
        if (!ahead) return;
        if (!ahead->IsPaused()) {
            // Drop back a little and let the one ahead pull away.
            float s = ahead->speed;
            if (PathMover* mine = sm.get()) mine->SetSpeed(s - kSpeedHandOver);
            ahead->SetSpeed(s + kSpeedHandOver);
        } else {
            Brake();
        }
    } else if (o.CompareTag("Player")) {
        if (!braked) Brake();
    }
}

void TrafficMove::OnTriggerExit(Collider& other) {
    SceneObject& o = other.gameObject();
    if ((o.CompareTag("car") || o.CompareTag("Player")) && braked) StartRoutine(GoFurther());
}

void TrafficMove::Brake() {
    braked = true;
    if (PathMover* mine = sm.get()) mine->Pause(kBrakeSeconds);
    if (TrafficWheels* w = wheels.get()) w->SetEnabled(false);
}

Routine TrafficMove::GoFurther() {
    co_await Wait(1.0f);
    braked = false;
    if (PathMover* mine = sm.get()) mine->Resume();
    if (TrafficWheels* w = wheels.get()) w->SetEnabled(true);
}

}  // namespace kerb
