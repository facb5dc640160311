#pragma once
// What a picture can leave out, worked out on the CPU: software OpenGL pays for every
// instance it transforms and for every lamp it evaluates at every pixel, so objects off
// screen are not sent and only objects a lamp can reach are drawn with the lamps.
#include <glm/mat4x4.hpp>

#include "desktop/shape_geometry.h"
#include "engine/render/draw_list.h"

namespace kerb::desktop {

struct Sphere {
    Vec3 centre{0};
    float radius = 0;
};

// A sphere around every vertex (not the smallest one, but close for the game's shapes).
Sphere BoundingSphere(const Geometry& g);
// The sphere of a mesh placed by a model matrix (its largest stretch taken).
Sphere Placed(const Sphere& local, const glm::mat4& model);
// A model matrix that mirrors (negative determinant) turns its triangles' winding over.
bool Mirrored(const glm::mat4& model);

// The six planes of a view and projection (OpenGL clip space, far plane included).
class Frustum {
  public:
    explicit Frustum(const glm::mat4& viewProjection);
    // False only when the sphere is wholly outside one plane.
    bool Sees(const Sphere& s) const;

  private:
    glm::vec4 planes_[6];
};

// Whether the light can add anything to a point of the sphere: within its range, and for a
// spot within its cone.
bool Reaches(const DrawLight& light, const Sphere& s);

// A box of whole pixels, from x0, y0 (bottom left, as OpenGL counts) to x1, y1 (excluded).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int area() const { return empty() ? 0 : (x1 - x0) * (y1 - y0); }
};
// The smallest box holding both.
PixelBox Union(const PixelBox& a, const PixelBox& b);
// The pixels of a width x height picture the light can reach: the whole picture when its
// reach passes behind the eye, nothing when it lies wholly behind.
PixelBox ReachOnScreen(const DrawLight& light, const glm::mat4& viewProjection, int width,
                       int height);

}  // namespace kerb::desktop
