/*
 * Blinks the indicators from one countdown shared by both sides, while the other lamps change only
 * when their handler is called. OnStart copies the three materials into the Inst fields that the
 * handlers and OnUpdate paint with, so it has to run before them. The indicator handlers set the
 * on flags and restart the countdown; OnUpdate then reads those flags every frame and paints the
 * dark or lit phase. Horn shares none of this state.
 */
#include "car/car_lights.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace kerb {

namespace {

// A lamp without an object or renderer is a scene fault reported at start; here it is
// simply left alone.
void SetLook(const ObjectRef& lamp, Material* m) {
    if (SceneObject* o = lamp.get())
        if (auto* r = o->GetComponent<Renderer>()) r->SetMaterial(m);
}

void SetBeam(const ObjectRef& beam, bool on) {
    if (SceneObject* o = beam.get()) o->SetActive(on);
}

}  // namespace

void CarLights::OnStart() {
    // Only the pointers are copied, so a later change to lightOnMaterial and its two companions is
    // not picked up.
    lightOnMaterialInst = lightOnMaterial;
    lightOnMaterialPovorotInst = lightOnMaterialPovorot;
    lightOffMaterialInst = lightOffMaterial;

    // The optional lamps (rearLight, stopLight) are not checked.
    const std::pair<const char*, const ObjectRef*> lamps[] = {
        {"backLeftLight", &backLeftLight},   {"backRightLight", &backRightLight},
        {"frontLeftLight", &frontLeftLight}, {"frontRightLight", &frontRightLight},
        {"frontLight", &frontLight},
    };
    for (const auto& [field, ref] : lamps) {
        SceneObject* o = ref->get();
        if (!o || !o->GetComponent<Renderer>())
            Log::Warning(fmt::format("CarLights on \"{}\": {} has no lamp renderer",
                                     gameObject().Path(), field));
    }
}

void CarLights::OnUpdate() {
    // Counts down even with both sides off and may then run far below zero; the indicator handlers
    // set it back to delay, so blinking starts with a full period.
    time -= world().deltaTime();
    // A period that restarts keeps this frame's look, so the right lamps (tested second,
    // on the reset value) go dark one frame before the left ones.
    if (leftLightOn) {
        if (time < 0) {
            time = delay;
        } else {
            // With delay 0.5 the lamps are dark while time falls from 0.5 to 0.25 and lit from
            // there down to 0.
            Material* m = time < delay / 2 ? lightOnMaterialPovorotInst : lightOffMaterialInst;
            SetLook(backLeftLight, m);
            SetLook(frontLeftLight, m);
        }
    }
    if (rightLightOn) {
        if (time < 0) {
            time = delay;
        } else {
            Material* m = time < delay / 2 ? lightOnMaterialPovorotInst : lightOffMaterialInst;
            SetLook(backRightLight, m);
            SetLook(frontRightLight, m);
        }
    }
}

void CarLights::OnLeftLight() {
    // OnUpdate paints only a side whose flag is set, so a side switched off in its lit phase would
    // stay lit without this.
    ResetTurnLight();
    // During the hazards leftLightOn is already true and a plain toggle would end the blinking;
    // this branch leaves the left side blinking alone.
    if (emergencyLightOn) {
        emergencyLightOn = false;
        leftLightOn = true;
    } else {
        leftLightOn = !leftLightOn;
    }
    rightLightOn = false;
    time = delay;
}

void CarLights::OnRightLight() {
    ResetTurnLight();
    if (emergencyLightOn) {
        emergencyLightOn = false;
        rightLightOn = true;
    } else {
        rightLightOn = !rightLightOn;
    }
    leftLightOn = false;
    time = delay;
}

void CarLights::EmergencyLight() {
    emergencyLightOn = !emergencyLightOn;
    ResetTurnLight();
    time = delay;
    // Both flags are overwritten, so a side that was blinking before the hazards does not resume
    // after them.
    leftLightOn = emergencyLightOn;
    rightLightOn = emergencyLightOn;
}

// Paints the four lamps dark but leaves the flags and the countdown alone.
void CarLights::ResetTurnLight() {
    SetLook(backLeftLight, lightOffMaterialInst);
    SetLook(backRightLight, lightOffMaterialInst);
    SetLook(frontLeftLight, lightOffMaterialInst);
    SetLook(frontRightLight, lightOffMaterialInst);
}

void CarLights::FrontLight() {
    frontLightOn = !frontLightOn;
    SetLook(frontLight, frontLightOn ? lightOnMaterialInst : lightOffMaterialInst);
    SetBeam(spotlight1, frontLightOn);
    SetBeam(spotlight2, frontLightOn);
}

void CarLights::StopMove(bool on) {
    if (stopLight.IsSet()) SetLook(stopLight, on ? lightOnMaterialInst : lightOffMaterialInst);
}

void CarLights::RearMove(bool on) {
    if (rearLight.IsSet()) SetLook(rearLight, on ? lightOnMaterialInst : lightOffMaterialInst);
}

void CarLights::Horn() {
    AudioSource* source = audioFx.get();
    if (!source) {
        Log::Warning(
            fmt::format("CarLights on \"{}\": no audioFx for the horn", gameObject().Path()));
        return;
    }
    // Without a horn clip the source plays with the clip it already has.
    if (horn) source->clip = horn;
    source->Play();
}

}  // namespace kerb
