// Volumes in world space and their exact overlap tests.
#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"

namespace kerb {

namespace {

// A little slack so that boxes lying face to face (parallel axes) still count as touching
// despite rounding.
constexpr float kAxisEpsilon = 1e-6f;

bool SphereSphere(const ColliderShape& a, const ColliderShape& b) {
    Vec3 d = b.center - a.center;
    float r = a.radius + b.radius;
    return glm::dot(d, d) <= r * r;
}

bool BoxSphere(const ColliderShape& box, const ColliderShape& s) {
    // Closest point of the box to the sphere's centre, in the box's frame.
    Vec3 d = s.center - box.center;
    float dist2 = 0;
    for (int k = 0; k < 3; ++k) {
        float t = glm::dot(d, box.axis[k]);
        float excess = std::abs(t) - box.half[k];
        if (excess > 0) dist2 += excess * excess;
    }
    return dist2 <= s.radius * s.radius;
}

// Separating axis test: the 3 face axes of each box and the 9 edge cross products.
bool BoxBox(const ColliderShape& a, const ColliderShape& b) {
    float R[3][3], AbsR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = glm::dot(a.axis[i], b.axis[j]);
            AbsR[i][j] = std::abs(R[i][j]) + kAxisEpsilon;
        }
    Vec3 d = b.center - a.center;
    float t[3] = {glm::dot(d, a.axis[0]), glm::dot(d, a.axis[1]), glm::dot(d, a.axis[2])};
    const Vec3& ha = a.half;
    const Vec3& hb = b.half;

    for (int i = 0; i < 3; ++i) {
        float rb = hb[0] * AbsR[i][0] + hb[1] * AbsR[i][1] + hb[2] * AbsR[i][2];
        if (std::abs(t[i]) > ha[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ha[0] * AbsR[0][j] + ha[1] * AbsR[1][j] + ha[2] * AbsR[2][j];
        float tj = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::abs(tj) > ra + hb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // Axis a_i x b_j, written in a's frame.
            float ra = ha[i1] * AbsR[i2][j] + ha[i2] * AbsR[i1][j];
            float rb = hb[j1] * AbsR[i][j2] + hb[j2] * AbsR[i][j1];
            float dist = std::abs(t[i2] * R[i1][j] - t[i1] * R[i2][j]);
            if (dist > ra + rb) return false;
        }
    }
    return true;
}

}  // namespace

bool ShapesOverlap(const ColliderShape& a, const ColliderShape& b) {
    using K = ColliderShape::Kind;
    if (a.kind == K::Sphere && b.kind == K::Sphere) return SphereSphere(a, b);
    if (a.kind == K::Box && b.kind == K::Box) return BoxBox(a, b);
    return a.kind == K::Box ? BoxSphere(a, b) : BoxSphere(b, a);
}

WorldPose PoseOf(const SceneObject& o) {
    // The object's own placement, kept fresh for physics as it moves (WatchPlacement).
    return {o.position(), o.rotation(), o.lossyScale()};
}

}  // namespace kerb
