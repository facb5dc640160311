/*
 * Swings the arrow toward a stored position: SetTarget copies the target's place into targetCalc,
 * and each fixed update turns the object's forward direction a limited step toward it.
 */
#include "missions/navigator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace kerb {

Vec3 RotateVectorTowards(Vec3 from, Vec3 to, float maxRadians) {
    float lenFrom = glm::length(from), lenTo = glm::length(to);
    if (lenFrom < 1e-6f || lenTo < 1e-6f) return from;
    Vec3 a = from / lenFrom, b = to / lenTo;
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN,
    // hence the clamp.
    float angle = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
    if (angle <= maxRadians) return b * lenFrom;
    Vec3 axis = glm::cross(a, b);
    if (glm::length(axis) < 1e-6f) {
        // Straight behind: any perpendicular turn will do; prefer turning about up.
        axis = glm::cross(a, kUp);
        if (glm::length(axis) < 1e-6f) axis = glm::cross(a, kRight);
        axis = glm::cross(axis, a);
    }
    return glm::angleAxis(maxRadians, glm::normalize(axis)) * a * lenFrom;
}

void Navigator::OnStart() {
    myTransform = gameObject().ref();
}

void Navigator::OnFixedUpdate() {
    SceneObject* t = myTransform.get();
    if (!t) return;
    Vec3 wanted = targetCalc - t->position();
    if (glm::length(wanted) < 1e-6f) return;
    // With a step of 0.02 seconds the limit is 7 * 0.02 = 0.14 radians, about 8 degrees.
    Vec3 dir = RotateVectorTowards(t->forward(), wanted, kTurnRate * world().deltaTime());
    t->SetRotation(LookRotation(dir, kUp));
}

void Navigator::SetTarget(SceneObject* _target) {
    if (_target) targetCalc = _target->position();
}

}  // namespace kerb
