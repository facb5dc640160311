#pragma once
// Triangles of a mesh shape from the asset table, with flat normals, filling the shape's
// size box around its offset.
#include <cstdint>
#include <vector>

#include "engine/core/assets.h"

namespace kerb::desktop {

struct Vertex {
    float position[3];
    float normal[3];
};

struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
};

Geometry BuildGeometry(const MeshShape& shape);
// Every part in one geometry; no parts: a unit box.
Geometry BuildGeometry(const std::vector<MeshShape>& parts);

}  // namespace kerb::desktop
