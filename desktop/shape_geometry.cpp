#include "desktop/shape_geometry.h"

#include <cmath>
#include <glm/glm.hpp>
#include <utility>

namespace kerb::desktop {

namespace {

constexpr float kPi = 3.14159265358979f;

struct Builder {
    Geometry g;
    // One flat triangle; its normal faces along `out` (by default away from the centre).
    void Tri(Vec3 a, Vec3 b, Vec3 c, Vec3 out = Vec3(0)) {
        Vec3 n = glm::cross(b - a, c - a);
        float len = glm::length(n);
        if (len < 1e-12f) return;
        n /= len;
        if (out == Vec3(0)) out = (a + b + c) / 3.0f;
        if (glm::dot(n, out) < 0) {
            std::swap(b, c);
            n = -n;
        }
        auto base = uint32_t(g.vertices.size());
        for (Vec3 p : {a, b, c})
            g.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}});
        g.indices.insert(g.indices.end(), {base, base + 1, base + 2});
    }
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 out = Vec3(0)) {
        if (out == Vec3(0)) out = (a + b + c + d) / 4.0f;
        Tri(a, b, c, out);
        Tri(a, c, d, out);
    }
    // A prism: the outline (counter-clockwise in x-z) extruded from y0 to y1. A convex
    // outline's caps fan from its first corner: two triangles fewer and fewer inner edges,
    // which the rasteriser pays for along their length on a big face (a road's top).
    void Prism(const std::vector<Vec2>& outline, float y0, float y1, bool convex) {
        size_t n = outline.size();
        Vec2 centre(0);
        for (auto p : outline)
            centre += p / float(n);
        Vec2 hub = convex ? outline[0] : centre;
        for (size_t i = 0; i < n; ++i) {
            Vec2 p = outline[i], q = outline[(i + 1) % n];
            // Outward for a counter-clockwise outline seen from above.
            Vec2 e = q - p;
            Vec3 out = glm::cross(Vec3(0, 1, 0), Vec3(e.x, 0, e.y));
            Quad({p.x, y0, p.y}, {q.x, y0, q.y}, {q.x, y1, q.y}, {p.x, y1, p.y}, out);
            if (convex && (i == 0 || i + 1 == n)) continue;  // those touch the hub
            Tri({hub.x, y1, hub.y}, {p.x, y1, p.y}, {q.x, y1, q.y}, {0, 1, 0});
            Tri({hub.x, y0, hub.y}, {p.x, y0, p.y}, {q.x, y0, q.y}, {0, -1, 0});
        }
    }
};

// Unit shapes in [-0.5, 0.5]^3, scaled and moved afterwards.
void UnitShape(const MeshShape& s, Builder& b) {
    const float h = 0.5f;
    switch (s.kind) {
        case MeshShapeKind::Box:
            b.Prism({{-h, -h}, {h, -h}, {h, h}, {-h, h}}, -h, h, true);
            break;
        case MeshShapeKind::Wedge: {
            // Full height at the back (-z), down to nothing at the front: ramps, spoilers.
            Vec3 A{-h, -h, -h}, B{h, -h, -h}, C{h, -h, h}, D{-h, -h, h}, E{-h, h, -h}, F{h, h, -h};
            // The slope passes through the centre, so every face says which way is out.
            b.Quad(A, B, C, D, {0, -1, 0});
            b.Quad(A, B, F, E, {0, 0, -1});
            b.Quad(D, C, F, E, {0, 1, 1});
            b.Tri(A, D, E, {-1, 0, 0});
            b.Tri(B, C, F, {1, 0, 0});
            break;
        }
        case MeshShapeKind::Arrow:
            // Flat arrow pointing to +z; its triangles are fanned from its centre, so the
            // notch in the outline does not matter.
            b.Prism({{-0.15f, -h},
                     {0.15f, -h},
                     {0.15f, 0.05f},
                     {h, 0.05f},
                     {0, h},
                     {-h, 0.05f},
                     {-0.15f, 0.05f}},
                    -h, h, false);
            break;
        case MeshShapeKind::Cylinder: {
            const int n = 20;
            std::vector<Vec2> ring;
            for (int i = 0; i < n; ++i) {
                float a = 2 * kPi * float(i) / n;
                ring.push_back({h * std::cos(a), h * std::sin(a)});
            }
            b.Prism(ring, -h, h, true);
            // The prism's axis is y; turn it to the one asked for. Swapping two axes
            // mirrors, so each triangle's winding is turned back to match its normal.
            if (s.axis != 1) {
                for (auto& v : b.g.vertices)
                    for (float* p : {v.position, v.normal}) {
                        Vec3 q(p[0], p[1], p[2]);
                        Vec3 r = s.axis == 0 ? Vec3(q.y, q.x, q.z) : Vec3(q.x, q.z, q.y);
                        p[0] = r.x, p[1] = r.y, p[2] = r.z;
                    }
                for (size_t t = 0; t < b.g.indices.size(); t += 3)
                    std::swap(b.g.indices[t + 1], b.g.indices[t + 2]);
            }
            break;
        }
        case MeshShapeKind::Sphere: {
            const int rings = 8, segs = 14;
            auto at = [&](int i, int j) {
                float th = kPi * float(i) / rings, ph = 2 * kPi * float(j) / segs;
                return Vec3(h * std::sin(th) * std::cos(ph), h * std::cos(th),
                            h * std::sin(th) * std::sin(ph));
            };
            // The rings at the poles close in single triangles (no slivers of no area).
            for (int i = 0; i < rings; ++i)
                for (int j = 0; j < segs; ++j) {
                    if (i == 0)
                        b.Tri(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                    else if (i == rings - 1)
                        b.Tri(at(i, j), at(i + 1, j), at(i, j + 1));
                    else
                        b.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
                }
            break;
        }
    }
}

}  // namespace

Geometry BuildGeometry(const MeshShape& shape) {
    Builder b;
    UnitShape(shape, b);
    for (auto& v : b.g.vertices) {
        Vec3 n(v.normal[0], v.normal[1], v.normal[2]);
        // Normals of a stretched shape follow the inverse scale.
        n = glm::normalize(n / shape.size);
        for (int i = 0; i < 3; ++i) {
            v.position[i] = v.position[i] * shape.size[i] + shape.offset[i];
            v.normal[i] = n[i];
        }
    }
    return std::move(b.g);
}

Geometry BuildGeometry(const std::vector<MeshShape>& parts) {
    if (parts.empty()) return BuildGeometry(MeshShape{});
    Geometry all;
    for (auto& p : parts) {
        Geometry g = BuildGeometry(p);
        auto base = uint32_t(all.vertices.size());
        all.vertices.insert(all.vertices.end(), g.vertices.begin(), g.vertices.end());
        for (auto i : g.indices)
            all.indices.push_back(base + i);
    }
    return all;
}

}  // namespace kerb::desktop
