/*
 * Holds the settings and the running state of the orbit. The angles x and y with distance fix the
 * camera's place around target, while isManualRotate, startTime and endTime time the pause in the
 * spin. OnCreate has to run before OnUpdate, which does nothing until myTransform is set.
 */
#pragma once
// The garage camera: circles the car on show, turned by one finger, zoomed by two, and
// resumes circling a while after the last touch.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/input/input.h"

namespace kerb {

class MouseOrbitImproved : public Component {
  public:
    ObjectRef target;
    float distance = 1.5f;
    int cameraSpeed = 5;
    float spinSpeed = 1;
    float xSpeed = 175;
    float ySpeed = 75;
    // At 0 a pinch leaves distance as it is.
    float pinchSpeed = 0;
    float lastDist = 0;
    float curDist = 0;
    int yStart = 0;
    // Lower and upper bound of the pitch y, applied on every update.
    int yMinLimit = 10;
    int yMaxLimit = 80;
    float minDistance = 0.5f;
    float maxDistance = 1.5f;
    float x = 0;
    float y = 0;
    Touch touch;
    bool isManualRotate = false;
    // Level time of the last touch movement, then advanced by each frame's time.
    float startTime = 0;
    float endTime = 0;
    float delay = 5;
    ObjectRef myTransform;

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    void ManualRotate();
    static float ClampAngle(float angle, float min, float max);

    KERB_DECLARE(MouseOrbitImproved,
                 KERB_FIELDS(target, distance, cameraSpeed, spinSpeed, xSpeed, ySpeed, pinchSpeed),
                 KERB_STATE(lastDist, curDist),
                 KERB_FIELDS(yStart, yMinLimit, yMaxLimit, minDistance, maxDistance),
                 KERB_STATE(x, y, isManualRotate, startTime, endTime), KERB_FIELDS(delay),
                 KERB_STATE(myTransform), KERB_OPS(ManualRotate))
};

}  // namespace kerb
