/*
 * Builds rotations from angles, axes or directions, and measures or limits the turn between two.
 * Euler() composes three AngleAxis() turns and ToEuler() reads them back from the matrix;
 * RotateTowards() takes its step from AngleBetween(). Nothing here keeps state.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace kerb {

Quat AngleAxis(float degrees, Vec3 axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Quat Euler(Vec3 d) {
    return glm::normalize(AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward));
}

Vec3 ToEuler(const Quat& qIn) {
    // Inverse of Euler(): R = Ry * Rx * Rz.
    glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // glm is column-major: m[col][row]
    float sx = -m[2][1];
    // Rounding can push this just past 1, where asin gives NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Within about 0.8 degrees of x = ±90, y and z turn about nearly the same axis, so y takes the
    // whole turn.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    auto wrap = [](float rad) {
        float deg = glm::degrees(rad);
        deg = std::fmod(deg, 360.0f);
        if (deg < 0) deg += 360.0f;
        // A tiny negative such as -1e-9 plus 360 rounds to 360 itself.
        if (deg >= 360.0f) deg -= 360.0f;
        return deg;
    };
    return {wrap(x), wrap(y), wrap(z)};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    if (glm::length(forward) < 1e-6f) return Identity();
    Vec3 f = glm::normalize(forward);
    Vec3 u = up;
    // An up parallel to forward fixes no roll; looking straight up falls back to kForward.
    if (glm::length(glm::cross(u, f)) < 1e-6f) u = std::abs(f.y) < 0.9f ? kUp : kForward;
    return glm::normalize(glm::quatLookAtLH(f, u));
}

float AngleBetween(const Quat& a, const Quat& b) {
    // atan2 keeps precision for small angles, where acos of a dot product does not.
    Quat d = glm::inverse(glm::normalize(a)) * glm::normalize(b);
    float v = glm::length(Vec3(d.x, d.y, d.z));
    // q and -q are one rotation, so abs picks the shorter way, at most 180.
    return glm::degrees(2.0f * std::atan2(v, std::abs(d.w)));
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = AngleBetween(from, to);
    if (angle <= maxDegrees || angle < 1e-6f) return to;
    // 90 degrees apart with a limit of 30 gives a third of the way.
    return glm::slerp(from, to, maxDegrees / angle);
}

}  // namespace kerb
