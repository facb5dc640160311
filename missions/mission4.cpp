/*
 * Runs a timed delivery in two legs: the "TakePoint" contact swaps the take point for the delivery
 * point, switches the player's car and starts the countdown, and the "DeliveryPoint" contact wins
 * unless time ran out first. Either ending leaves the mission object on, and OnBtnContinue then
 * restores the car, the timer panel and the container.
 */
#include "missions/mission4.h"

#include "engine/core/scene_object.h"
#include "engine/render/renderer.h"
#include "missions/check_cube.h"

namespace kerb {

void Mission4::OnEnable() {
    SetActive(carToDelivery, true);
    SetActive(takePoint, true);
    SetActive(deliveryPoint, false);
    SetStatus(kHud, "Find Kolvak In City");
    // The marker is the take point's first child. Its renderer comes on at once, but Restore makes
    // it able to trigger again only after a 1 s wait, which starts when the cube is active.
    if (SceneObject* tp = takePoint.get(); tp && tp->childCount() > 0) {
        SceneObject* marker = tp->GetChild(0);
        if (auto* r = marker->GetComponent<Renderer>()) r->SetEnabled(true);
        if (auto* cube = marker->GetComponent<CheckCube>()) cube->Restore();
    }
    if (SceneObject* car = carToDelivery.get()) {
        // Cleared before the move, so that the car does not carry speed from an earlier run away
        // from the start point.
        Halt(car);
        if (SceneObject* sp = startPoint.get()) {
            car->SetPosition(sp->position());
            car->SetRotation(sp->rotation());
        }
    }
    missionLosed = false;
}

void Mission4::ObjectTriggered(SceneObject* go) {
    if (!go) return;
    if (go->CompareTag("DeliveryPoint")) {
        SetStatus(kHud, "");
        if (!missionLosed && FirstWin()) StartRoutine(MissionComplete());
    } else if (go->CompareTag("TakePoint")) {
        SetActive(takePoint, false);
        SetActive(deliveryPoint, true);
        SetActive(closedContainer, false);
        SetStatus(kHud, "Gone Kolvak in 60 sec");
        SwitchCar(1);
        ArrowOn(deliveryPoint.get());
        StartTimer(timeToWin);
        Slide(PanelTimer(), true);
    }
}

// The hub answers; the player keeps the car it spawned.
void Mission4::SwitchCar(int direction) {
    if (SceneObject* hub = Hub()) hub->SendMessage("SwitchCar", direction, Receiver::Required);
}

Routine Mission4::MissionComplete() {
    SetGameOver(true);
    StopTimer();
    ArrowOff();
    co_await Wait{1.0f};
    PauseAndShowWin();
    SetInMission(false);
}

void Mission4::TimeIsOut() {
    StartRoutine(MissionLosed());
}

Routine Mission4::MissionLosed() {
    missionLosed = true;
    SetGameOver(true);
    ArrowOff();
    co_await Wait{1.0f};
    PauseAndShowLose();
    SetInMission(false);
}

void Mission4::OnBtnContinue(bool withReward) {
    if (withReward)
        AddAward();
    else
        PointOn();
    // Steps back by the 1 taken at the take point, after a win and a loss alike.
    SwitchCar(-1);
    Slide(PanelTimer(), false);
    SetActive(closedContainer, true);
}

}  // namespace kerb
