#pragma once
// The player car's lamps and horn: indicators that blink, hazard lights, headlamps with
// their two beams, brake and reversing lamps. Lamps are lit or darkened by swapping the
// first material of their renderer.
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class CarLights : public Component {
  public:
    // Set in the scene.
    float delay = 0.5f;
    Material* lightOnMaterial = nullptr;
    Material* lightOnMaterialPovorot = nullptr;
    Material* lightOffMaterial = nullptr;
    ObjectRef backLeftLight;
    ObjectRef backRightLight;
    ObjectRef frontLeftLight;
    ObjectRef frontRightLight;
    ObjectRef rearLight;  // may be empty
    ObjectRef stopLight;  // may be empty
    ObjectRef frontLight;
    ObjectRef spotlight1;
    ObjectRef spotlight2;
    Ref<AudioSource> audioFx;
    AudioClip* horn = nullptr;

    // State.
    bool leftLightOn = false;
    bool rightLightOn = false;
    bool frontLightOn = false;
    bool emergencyLightOn = false;
    float time = 0;
    Material* lightOnMaterialInst = nullptr;
    Material* lightOnMaterialPovorotInst = nullptr;
    Material* lightOffMaterialInst = nullptr;

    void OnStart() override;
    void OnUpdate() override;

    void OnLeftLight();
    void OnRightLight();
    void EmergencyLight();
    void ResetTurnLight();
    void FrontLight();
    void StopMove(bool on);
    void RearMove(bool on);
    void Horn();

    KERB_DECLARE(CarLights,
                 KERB_FIELDS(delay, lightOnMaterial, lightOnMaterialPovorot, lightOffMaterial,
                             backLeftLight, backRightLight, frontLeftLight, frontRightLight,
                             rearLight, stopLight, frontLight, spotlight1, spotlight2, audioFx,
                             horn),
                 KERB_STATE(leftLightOn, rightLightOn, frontLightOn, emergencyLightOn, time,
                            lightOnMaterialInst, lightOnMaterialPovorotInst, lightOffMaterialInst),
                 KERB_OPS(OnLeftLight, OnRightLight, EmergencyLight, ResetTurnLight, FrontLight,
                          StopMove, RearMove, Horn))
};

}  // namespace kerb
