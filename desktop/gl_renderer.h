#pragma once
// The OpenGL 3.3 drawing backend: what the draw list holds within the view, batched by
// mesh and pattern (one instanced draw call per run), under one sun, an ambient term and
// the scene's spot and point lights (the headlamp beams), which only the objects they reach
// pay for. Textures are procedural patterns chosen by the texture's name; lamp textures glow.
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/view_culling.h"
#include "engine/render/draw_list.h"

namespace kerb::desktop {

struct DrawStats {
    int drawCalls = 0;
    int instances = 0;
};

class GlRenderer : public RenderBackend {
  public:
    // nullptr with the reason in `error` when the shaders do not build.
    static std::unique_ptr<GlRenderer> Create(std::string* error);
    ~GlRenderer() override;

    void Draw(const DrawList& list, int width, int height) override;
    const DrawStats& stats() const { return stats_; }
    // Builds one shader variant the scenes have not asked for yet and has the driver compile
    // its code (software OpenGL does that at a program's first draw, tens of milliseconds
    // when the headlamps first switch on). Draws no pixel. False once every variant is ready.
    bool WarmUpOne();

    // The pattern drawn for a texture name (0: plain colour).
    static int PatternOf(const Texture* texture);

  private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        Sphere bounds;
    };
    struct Instance {
        float model[16];
        float color[4];
        float extra[4];  // pattern, texture offset x / y, unused
        float size[4];   // the object's extent in metres, for patterns
    };

    struct Program {
        GLuint id = 0;
        GLint viewProj = -1, eye = -1, sunDir = -1, far = -1, fog = -1, lightPos = -1,
              lightDir = -1, lightColor = -1, lightParams = -1;
    };
    // An item in view with what decides its draw call.
    struct KeyedItem {
        const DrawItem* item;
        const GpuMesh* mesh;
        int pattern;
        bool lit;       // a lamp reaches it
        bool fogged;    // part of it is far enough for the fog
        bool mirrored;  // its triangles wind the other way
        float farEdge;  // depth of its far side, for near-to-far order
        bool SameRun(const KeyedItem& o) const {
            return mesh == o.mesh && pattern == o.pattern && lit == o.lit && fogged == o.fogged &&
                   mirrored == o.mirrored;
        }
    };

    GlRenderer() = default;
    const GpuMesh& MeshFor(const Mesh* mesh);
    // The shader variant for a pattern, a number of lamps and the fog; built on first use.
    const Program* ProgramFor(int pattern, int lights, bool fog, std::string* error);
    // Appends the items the frustum sees to order_; lamps: the lights drawn this frame.
    void Keep(const std::vector<DrawItem>& items, const DrawView& view, const Frustum& frustum,
              const std::vector<DrawLight>& lamps);
    void FillInstances();
    // Binds the mesh with the instance attributes from instance `first` on.
    void BindInstances(const GpuMesh& mesh, size_t first);

    std::map<int, Program> programs_;
    int warmed_ = 0;  // variants WarmUpOne went through
    GLuint instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
    std::map<const Mesh*, GpuMesh> meshes_;  // nullptr: the unit box
    std::vector<Instance> instances_;
    std::vector<KeyedItem> order_;  // opaque, then transparent, as drawn
    std::vector<DrawLight> lamps_;
    std::vector<PixelBox> aroundReach_;  // the picture less the lamps' box, as bands
    DrawStats stats_;
};

}  // namespace kerb::desktop
