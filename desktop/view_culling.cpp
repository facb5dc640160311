#include "desktop/view_culling.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <vector>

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
        s.radius = std::max(
            s.radius, glm::distance(s.centre, Vec3(v.position[0], v.position[1], v.position[2])));
    return s;
}

Sphere Placed(const Sphere& local, const glm::mat4& m) {
    float stretch =
        std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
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
    float toCentre =
        std::acos(std::clamp(glm::dot(d / dist, glm::normalize(l.direction)), -1.0f, 1.0f));
    float spread = std::asin(s.radius / dist);
    return toCentre - spread < std::acos(std::clamp(l.cosHalfAngle, -1.0f, 1.0f));
}

PixelBox Union(const PixelBox& a, const PixelBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

PixelBox ReachOnScreen(const DrawLight& l, const glm::mat4& vp, int width, int height) {
    // Corners of a shape holding the lit space: for a narrow spot, the apex and a square
    // around the cone's end at its range (the cone cut there holds the whole beam); for
    // anything else, the cube around the range's sphere.
    std::vector<Vec3> corners;
    float half = std::acos(std::clamp(l.cosHalfAngle, -1.0f, 1.0f));
    if (half < glm::radians(75.0f)) {
        Vec3 axis = glm::normalize(l.direction);
        Vec3 side = glm::normalize(
            glm::cross(axis, std::abs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0)));
        Vec3 up = glm::cross(axis, side);
        float r = l.range * std::tan(half);
        Vec3 end = l.position + axis * l.range;
        corners = {l.position, end + (side + up) * r, end + (side - up) * r, end - (side + up) * r,
                   end - (side - up) * r};
    } else {
        for (int i = 0; i < 8; ++i)
            corners.push_back(l.position +
                              l.range * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
    }
    PixelBox whole{0, 0, width, height};
    Vec2 lo(INFINITY), hi(-INFINITY);
    int behind = 0;
    for (auto& c : corners) {
        glm::vec4 p = vp * glm::vec4(c, 1);
        // The near plane is in front of the eye, so w is positive for what can be seen.
        if (p.w <= 1e-4f) {
            ++behind;
            continue;
        }
        Vec2 ndc = Vec2(p) / p.w;
        lo = glm::min(lo, ndc), hi = glm::max(hi, ndc);
    }
    if (behind == int(corners.size())) return {};
    if (behind) return whole;
    auto px = [](float ndc, int size) { return (ndc * 0.5f + 0.5f) * float(size); };
    PixelBox b{int(std::floor(px(lo.x, width))) - 1, int(std::floor(px(lo.y, height))) - 1,
               int(std::ceil(px(hi.x, width))) + 1, int(std::ceil(px(hi.y, height))) + 1};
    b.x0 = std::max(b.x0, 0), b.y0 = std::max(b.y0, 0);
    b.x1 = std::min(b.x1, width), b.y1 = std::min(b.y1, height);
    return b.empty() ? PixelBox{} : b;
}

}  // namespace kerb::desktop
