/*
 * Places a camera on an orbit around a target: each update changes yaw x and pitch y, by idle spin
 * or by touch, then derives rotation and position from them and distance. Touch movement calls
 * ManualRotate, which holds off the spin for delay seconds.
 */
#include "garage/mouse_orbit_improved.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"

namespace kerb {

namespace {
constexpr float kDragFactor = 0.02f;
}

void MouseOrbitImproved::OnCreate() {
    myTransform = &gameObject();
}

void MouseOrbitImproved::OnStart() {
    Vec3 angles = gameObject().eulerAngles();
    // x is the yaw and y the pitch, so the Euler angles are taken crosswise.
    x = angles.y;
    y = angles.x;
    if (auto* body = gameObject().GetComponent<Rigidbody>()) body->freezeRotation = true;
}

void MouseOrbitImproved::OnUpdate() {
    SceneObject* aim = target.get();
    SceneObject* self = myTransform.get();
    if (!aim || !self || !self->GetComponent<Camera>()) return;

    const float dt = world().deltaTime();
    if (isManualRotate) {
        // startTime runs as a clock here: after a touch at 20 s with delay 5, the spin resumes
        // once it passes 25.
        startTime += dt;
        if (endTime < startTime) isManualRotate = false;
    } else {
        x += spinSpeed * dt;
    }

    const Input& in = world().input();
    if (in.touchCount() == 1 && in.GetTouch(0).phase == TouchPhase::Moved) {
        touch = in.GetTouch(0);
        // At xSpeed 175 a movement of 10 turns the yaw by 10 * 175 * 0.02 = 35.
        x += touch.deltaPosition.x * xSpeed * kDragFactor;
        y -= touch.deltaPosition.y * ySpeed * kDragFactor;
        ManualRotate();
    }
    if (in.touchCount() > 1 &&
        (in.GetTouch(0).phase == TouchPhase::Moved || in.GetTouch(1).phase == TouchPhase::Moved)) {
        const Touch& a = in.GetTouch(0);
        const Touch& b = in.GetTouch(1);
        curDist = glm::distance(a.position, b.position);
        // Two fingers moving exactly alike give a step of 0.
        const float step = glm::distance(a.deltaPosition, b.deltaPosition) * pinchSpeed / 10.0f;
        if (curDist > lastDist)
            distance += step;
        else
            distance -= step;
        lastDist = curDist;
        ManualRotate();
    }

    y = ClampAngle(y, float(yMinLimit), float(yMaxLimit));

    Quat rotation = Euler(y, x, 0);
    self->SetRotation(rotation);
    self->SetPosition(aim->position() + rotation * Vec3(0, 0, -distance));
}

void MouseOrbitImproved::ManualRotate() {
    isManualRotate = true;
    startTime = float(world().timeSinceLevelLoad());
    endTime = startTime + delay;
}

// Adds or takes off one turn at most: -370 becomes -10, which limits of 10 and 80 raise to 10.
float MouseOrbitImproved::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return std::clamp(angle, min, max);
}

}  // namespace kerb
