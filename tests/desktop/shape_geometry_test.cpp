// Mesh shapes become closed triangle sets that fill their size box, with normals facing
// out, so a designer's numbers in assets.json are what the player sees.
#include "desktop/shape_geometry.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

namespace kerb::test {
namespace {

using desktop::BuildGeometry;

TEST(ShapeGeometry, EveryShapeFillsItsBoxWithOutwardNormals) {
    for (auto kind : {MeshShapeKind::Box, MeshShapeKind::Cylinder, MeshShapeKind::Wedge,
                      MeshShapeKind::Arrow, MeshShapeKind::Sphere}) {
        for (int axis : {0, 1, 2}) {
            if (axis != 1 && kind != MeshShapeKind::Cylinder) continue;
            MeshShape s;
            s.kind = kind;
            s.size = {2, 3, 4};
            s.offset = {10, 0, 0};
            s.axis = axis;
            auto g = BuildGeometry(s);
            SCOPED_TRACE(std::string(ToString(kind)) + " axis " + std::to_string(axis));
            ASSERT_FALSE(g.indices.empty());
            ASSERT_EQ(g.indices.size() % 3, 0u);
            Vec3 lo(1e9f), hi(-1e9f);
            for (auto& v : g.vertices) {
                Vec3 p(v.position[0], v.position[1], v.position[2]);
                lo = glm::min(lo, p), hi = glm::max(hi, p);
                EXPECT_NEAR(glm::length(Vec3(v.normal[0], v.normal[1], v.normal[2])), 1, 1e-4);
            }
            // Round shapes touch their box only at the axis-aligned extremes.
            Vec3 want = s.size;
            EXPECT_NEAR(hi.x - lo.x, want.x, 0.05 * want.x);
            EXPECT_NEAR(hi.y - lo.y, want.y, 0.05 * want.y);
            EXPECT_NEAR(hi.z - lo.z, want.z, 0.05 * want.z);
            EXPECT_NEAR((hi.x + lo.x) / 2, 10, 0.1);
            // Each triangle winds the way its normal faces: the window culls by winding.
            auto at = [&](size_t i) {
                auto& w = g.vertices[g.indices[i]].position;
                return Vec3(w[0], w[1], w[2]);
            };
            for (size_t t = 0; t < g.indices.size(); t += 3) {
                auto& n = g.vertices[g.indices[t]].normal;
                Vec3 wound = glm::cross(at(t + 1) - at(t), at(t + 2) - at(t));
                EXPECT_GT(glm::dot(wound, Vec3(n[0], n[1], n[2])), 0) << "triangle " << t / 3;
            }
            // Faces of a convex shape point away from its middle (the arrow's notch aside);
            // the middle is the mean of its corners, inside even for the wedge.
            if (kind == MeshShapeKind::Arrow) continue;
            Vec3 middle(0);
            for (auto& v : g.vertices)
                middle +=
                    Vec3(v.position[0], v.position[1], v.position[2]) / float(g.vertices.size());
            for (size_t t = 0; t < g.indices.size(); t += 3) {
                auto& v = g.vertices[g.indices[t]];
                Vec3 c(0);
                for (int k = 0; k < 3; ++k) {
                    auto& w = g.vertices[g.indices[t + size_t(k)]].position;
                    c += Vec3(w[0], w[1], w[2]) / 3.0f;
                }
                EXPECT_GT(glm::dot(Vec3(v.normal[0], v.normal[1], v.normal[2]), c - middle), 0)
                    << "triangle " << t / 3;
            }
        }
    }
}

TEST(ShapeGeometry, NoPartsIsAUnitBoxAndPartsAreJoined) {
    auto box = BuildGeometry(std::vector<MeshShape>{});
    for (auto& v : box.vertices)
        for (float c : v.position)
            EXPECT_LE(std::abs(c), 0.5f);
    MeshShape a, b;
    b.offset = {0, 2, 0};
    auto both = BuildGeometry(std::vector<MeshShape>{a, b});
    ASSERT_EQ(both.indices.size(), 2 * box.indices.size());
    // The second part's triangles use its own vertices, which stand 2 m higher.
    for (size_t i = box.indices.size(); i < both.indices.size(); ++i)
        EXPECT_GT(both.vertices[both.indices[i]].position[1], 1.0f);
}

}  // namespace
}  // namespace kerb::test
