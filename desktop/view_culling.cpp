#include "desktop/view_culling.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

namespace kerb::desktop {

Sphere BoundingSphere(const Geometry& g) {
    if (g.vertices.empty()) return {};
    Vec3 lo(INFINITY), hi(-INFINITY);
    for (auto& v : g.vertices) {
        Vec3 p(v.position[0], v.position[1], v.position[2]);
        lo = glm::min(lo, p), hi = glm::max(hi, p);
    }
    Sphere s{(lo + hi) * 0.5f, 0};
    for (auto& v : g.vertices)
        s.radius = std::max(s.radius,
                            glm::distance(s.centre, Vec3(v.position[0], v.position[1], v.position[2])));
    return s;
}

Sphere Placed(const Sphere& local, const glm::mat4& m) {
    float stretch = std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])),
                              glm::length(Vec3(m[2]))});
    return {Vec3(m * glm::vec4(local.centre, 1)), local.radius * stretch};
}

bool Mirrored(const glm::mat4& m) {
    return glm::determinant(glm::mat3(m)) < 0;
}

Frustum::Frustum(const glm::mat4& m) {
    // Each plane is the fourth row of the matrix plus or minus one of the others.
    auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    for (int i = 0; i < 3; ++i) {
        planes_[2 * i] = row(3) + row(i);
        planes_[2 * i + 1] = row(3) - row(i);
    }
    for (auto& p : planes_)
        p /= std::max(glm::length(Vec3(p)), 1e-20f);
}

bool Frustum::Sees(const Sphere& s) const {
    for (auto& p : planes_)
        if (glm::dot(Vec3(p), s.centre) + p.w < -s.radius) return false;
    return true;
}

bool Reaches(const DrawLight& l, const Sphere& s) {
    Vec3 d = s.centre - l.position;
    float dist = glm::length(d);
    if (dist >= l.range + s.radius) return false;
    if (l.cosHalfAngle <= -1 || dist <= s.radius) return true;
    // The cone's half angle against the angle to the centre less the sphere's own spread.
    float toCentre = std::acos(std::clamp(glm::dot(d / dist, glm::normalize(l.direction)), -1.0f, 1.0f));
    float spread = std::asin(s.radius / dist);
    return toCentre - spread < std::acos(std::clamp(l.cosHalfAngle, -1.0f, 1.0f));
}

}  // namespace kerb::desktop
