/*
 * Draws a list of items with instancing, choosing a shader variant for each run by surface
 * pattern, lamp count and fog. Draw culls the items into order_, sorts the opaque ones, copies
 * them all into one instance buffer and then draws runs of neighbours that share a mesh and a
 * variant. An entry's place in order_ is also its place in that buffer, so the order must be final
 * before the buffer is filled. Meshes and programs are built on first use and cached; WarmUpOne
 * builds variants ahead of need. Every step needs a current GL context.
 */
#include "desktop/gl_renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>

#include "desktop/gl_program.h"
#include "desktop/shape_geometry.h"

namespace kerb::desktop {

namespace {

// The shader's light arrays are written with this size as a literal 8, so the two must change
// together.
constexpr int kMaxLights = 8;
// Counts pattern 0, the plain surface, with the eight that PatternOf names. A new pattern needs an
// entry there, a branch in the fragment shader and a higher count here.
constexpr int kPatterns = 9;

// Packs the three choices into one number, unique while lights stays within 0 to kMaxLights.
// Pattern 2 with 4 lights and fog gives (2 * 9 + 4) * 2 + 1 = 45.
int VariantKey(int pattern, int lights, bool fog) {
    return (pattern * (kMaxLights + 1) + lights) * 2 + (fog ? 1 : 0);
}
// Fog begins at this share of the far clip depth; nearer objects skip its sums.
constexpr float kFogStart = 0.45f;

// The matrix iModel fills locations 2 to 5, one for each column, which is why iColor starts at 6.
// Dividing the normal by the squared scale before applying iModel leaves it divided by the scale
// once, as a normal on a stretched shape needs. The floor of 1e-4 keeps that division finite for a
// flattened object. The #version line comes from the header that ProgramFor builds.
const char* kVertexShader = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iModel;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iExtra;
layout(location = 8) in vec4 iSize;
uniform mat4 uViewProj;
uniform vec3 uSunDir;
out vec3 vWorld;
flat out vec3 vNormal;
out vec3 vLocal;
flat out vec3 vLocalNormal;
flat out vec4 vColor;
flat out vec4 vExtra;
flat out vec3 vScale;
flat out vec3 vSunLight;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vec3 s = max(iSize.xyz, vec3(1e-4));
    vNormal = normalize(mat3(iModel) * (aNormal / (s * s)));
    // Faces are flat, so the sun and the sky light a whole triangle alike: worked out here
    // once rather than for every pixel (software OpenGL pays per pixel).
    vec3 sky = vec3(0.42, 0.46, 0.55), ground = vec3(0.24, 0.22, 0.2);
    vSunLight = mix(ground, sky, vNormal.y * 0.5 + 0.5) +
                max(dot(vNormal, uSunDir), 0.0) * vec3(0.78, 0.74, 0.68);
    vLocal = aPos;
    vLocalNormal = aNormal;
    vColor = iColor;
    vExtra = iExtra;
    vScale = s;
    gl_Position = uViewProj * w;
}
)";

// Each pattern (and the number of lamps) is its own variant of the shader, chosen per draw
// call: software OpenGL runs every branch of a shader for every pixel, so a pixel pays only
// for its own pattern, and for lamps only when one reaches its object.
const char* kFragmentShader = R"(
flat in vec3 vNormal;
in vec3 vWorld;
in vec3 vLocal;
flat in vec3 vLocalNormal;
flat in vec4 vColor;
flat in vec4 vExtra;
flat in vec3 vScale;
flat in vec3 vSunLight;
uniform vec3 uEye;
uniform vec3 uSunDir;
uniform float uFar;
uniform vec3 uFog;
uniform vec3 uLightPos[8];
uniform vec3 uLightDir[8];
uniform vec3 uLightColor[8];
uniform vec4 uLightParams[8];
out vec4 fragColor;

float Hash(vec2 p) { return fract((p.x * 0.7548 + p.y * 0.5698) * fract(p.x * 0.1319 + p.y * 0.2171 + 0.37) * 91.3); }

void main() {
    vec3 n = vNormal;
    vec3 base = vColor.rgb;
    vec3 m = vLocal * vScale;  // metres on the object
    bool top = vLocalNormal.y > 0.5;
    float emissive = 0.0;
    float gloss = 0.0;
#if PATTERN == 1  // road: dashed centre line, solid edge lines
    if (top) {
        bool alongX = vScale.x >= vScale.z;
        float along = alongX ? m.x : m.z;
        float across = abs(alongX ? m.z : m.x);
        float e = 0.5 * (alongX ? vScale.z : vScale.x) - across;
        if (across < 0.12 && fract(along * 0.125) < 0.5) base = vec3(0.95, 0.85, 0.3);
        if (e > 0.25 && e < 0.4) base = vec3(0.9);
    }
#elif PATTERN == 2  // paint
    gloss = 1.0;
#elif PATTERN == 3  // lamp glass
    emissive = 1.0;
#elif PATTERN == 4  // neon, scrolling with the texture offset
    base *= fract((m.x + m.z) * 0.5 + vExtra.y * 4.0) < 0.5 ? 1.0 : 0.35;
    emissive = 1.0;
#elif PATTERN == 5
    if (fract(m.x * 2.0) < 0.5) base *= 0.3;
#elif PATTERN == 6  // building windows on the walls
    if (abs(vLocalNormal.y) < 0.5) {
        vec2 f = (abs(vLocalNormal.x) > 0.5 ? m.zy : m.xy) * vec2(1.0 / 3.0, 1.0 / 3.2);
        vec2 w = fract(f);
        if (w.x > 0.2 && w.x < 0.8 && w.y > 0.3 && w.y < 0.8 && m.y > 2.0 - vScale.y * 0.5) {
            bool lit = Hash(floor(f) + floor(vWorld.xz * 0.05)) > 0.8;
            base = lit ? vec3(1.0, 0.9, 0.6) : vec3(0.2, 0.27, 0.38);
            gloss = 0.6;
        }
    }
#elif PATTERN == 7  // paving slabs
    if (top) {
        vec2 f = fract(vWorld.xz * (1.0 / 1.5));
        if (min(f.x, f.y) < 0.05) base *= 0.8;
    }
#elif PATTERN == 8  // grass
    base *= 0.85 + 0.3 * Hash(floor(vWorld.xz * 2.0));
#endif

    vec3 light = vSunLight;
#if LIGHTS
    // uLightParams: 1 / range, then the cone's edge as a scale and bias (0, 1 for a point
    // light), then the light a face gets when it is turned away (spots only).
    for (int i = 0; i < LIGHTS; ++i) {
        vec3 l = uLightPos[i] - vWorld;
        float d2 = max(dot(l, l), 1e-8), inv = inversesqrt(d2);
        l *= inv;
        vec4 p = uLightParams[i];
        float fall = clamp(1.0 - d2 * inv * p.x, 0.0, 1.0);
        float t = clamp(dot(-l, uLightDir[i]) * p.y + p.z, 0.0, 1.0);
        // A beam meets the road at a grazing angle; softened, its pool of light still shows.
        float facing = dot(n, l);
        float lit = facing > -0.22 * p.w ? p.w + (1.0 - p.w) * max(facing, 0.0) : 0.0;
        light += uLightColor[i] * (fall * t * t * (3.0 - 2.0 * t) * lit);
    }
#endif
    vec3 c = base * light;
#if PATTERN == 2 || PATTERN == 6
    if (gloss > 0.0) {
        vec3 h = normalize(normalize(uEye - vWorld) + uSunDir);
        float sp = max(dot(n, h), 0.0);
        sp *= sp; sp *= sp; sp *= sp; sp *= sp; sp *= sp;  // ^32
        c += gloss * 0.45 * sp;
    }
#endif
#if PATTERN == 3 || PATTERN == 4
    c = mix(c, base * 1.15, emissive);
#endif
#if FOG
    // By depth along the view (1 / w), which needs no world position per pixel.
    c = mix(c, uFog, smoothstep(uFar * kFogStart, uFar, 1.0 / gl_FragCoord.w));
#endif
    fragColor = vec4(c, vColor.a);
}
)";

}  // namespace

// The texture's name alone picks the pattern; no texture, or a name outside the table, means the
// plain surface.
int GlRenderer::PatternOf(const Texture* t) {
    if (!t) return 0;
    static const std::map<std::string, int, std::less<>> patterns = {
        {"road_arrows", 1},  {"body_paint", 2},       {"lamp_glow", 3}, {"neon_strip", 4},
        {"bumper_sport", 5}, {"building_windows", 6}, {"paving", 7},    {"grass", 8}};
    auto it = patterns.find(t->name());
    return it == patterns.end() ? 0 : it->second;
}

std::unique_ptr<GlRenderer> GlRenderer::Create(std::string* error) {
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    // The plain variant is built now, so a driver that refuses the shaders says so at start.
    if (!r->ProgramFor(0, 0, false, error)) return nullptr;
    glGenBuffers(1, &r->instanceVbo_);
    return r;
}

// Returns the cached variant or builds it. On failure the result is null and nothing is stored, so
// callers need a fallback, which Draw finds in the plain variant.
const GlRenderer::Program* GlRenderer::ProgramFor(int pattern, int lights, bool fog,
                                                  std::string* error) {
    int key = VariantKey(pattern, lights, fog);
    if (auto it = programs_.find(key); it != programs_.end()) return &it->second;
    // kFogStart is written into the shader from the C++ constant, so that Keep and the shader
    // agree on where fog begins.
    std::string header = fmt::format(
        "#version 330 core\n#define PATTERN {}\n#define LIGHTS {}\n#define FOG {}\n"
        "const float kFogStart = {};\n",
        pattern, lights, fog ? 1 : 0, kFogStart);
    Program p;
    p.id = BuildProgram("the scene shader", header, kVertexShader, kFragmentShader, error);
    if (!p.id) return nullptr;
    // A variant that does not use a uniform gets location -1, which GL ignores when it is set, so
    // the drawing code can set the same uniforms for each variant.
    auto u = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    p.viewProj = u("uViewProj");
    p.eye = u("uEye");
    p.sunDir = u("uSunDir");
    p.far = u("uFar");
    p.fog = u("uFog");
    p.lightPos = u("uLightPos");
    p.lightDir = u("uLightDir");
    p.lightColor = u("uLightColor");
    p.lightParams = u("uLightParams");
    return &programs_.emplace(key, p).first->second;
}

// The GL context must still be current here, as these are GL deletions.
GlRenderer::~GlRenderer() {
    for (auto& [_, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    for (auto& [_, p] : programs_)
        glDeleteProgram(p.id);
}

// Cached by the mesh's address. Null is a valid key of its own, built from an empty list of parts.
const GlRenderer::GpuMesh& GlRenderer::MeshFor(const Mesh* mesh) {
    auto it = meshes_.find(mesh);
    if (it != meshes_.end()) return it->second;
    // Shapes are fixed for the run (the asset table is read once), so a mesh is built once.
    Geometry g = BuildGeometry(mesh ? mesh->parts : std::vector<MeshShape>{});
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices.size() * sizeof(Vertex)), g.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    // The index buffer binding is stored in the vertex array, so it has to be made while that
    // array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices.size() * sizeof(uint32_t)),
                 g.indices.data(), GL_STATIC_DRAW);
    // Attributes 2 to 8 advance once per instance rather than per vertex. Their pointers are set
    // by BindInstances, since they depend on where a run starts.
    for (GLuint a = 2; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    m.indexCount = GLsizei(g.indices.size());
    // Kept in the mesh's own space; Keep places it with each item's matrix for culling.
    m.bounds = BoundingSphere(g);
    return meshes_.emplace(mesh, m).first->second;
}

namespace {
// Big flat things (paving, roads, the ground) last, so what stands on them hides them
// from the shading before they are drawn.
int PatternRank(int pattern) {
    // In PatternOf's table 7 is paving, 1 is road and 8 is grass, so they are drawn in that order
    // after everything else.
    return pattern == 8 ? 3 : pattern == 1 ? 2 : pattern == 7 ? 1 : 0;
}

// Lamp variants come in a few sizes, so that lamps switching on and off build few shaders;
// the unused places hold a light that reaches nothing.
int LampSlots(size_t lamps) {
    // Three lamps use the four-lamp variant with one place spare, and five or more use the full
    // eight. The result must be one of the counts WarmUpOne lists, or that variant would first be
    // built during play.
    return lamps == 0 ? 0 : lamps <= 2 ? 2 : lamps <= 4 ? 4 : kMaxLights;
}
}  // namespace

// Builds and exercises at most one new variant per call, so the cost can be spread out. True means
// there may be more to do, false that the list is finished.
bool GlRenderer::WarmUpOne() {
    // Lamp variants first: they are the ones a frame of play switches to at once.
    constexpr int kSlots[] = {2, 4, kMaxLights, 0};
    // Four lamp counts, nine patterns and fog on or off make 72 variants.
    constexpr int kVariants = 4 * kPatterns * 2;
    for (; warmed_ < kVariants; ++warmed_) {
        // warmed_ is split like the digits of a number: fog changes fastest, then the pattern,
        // then the lamp count. At 23 this gives 23 / 18 = 1, so 4 lamps, 11 % 9 = 2 for the
        // pattern, and fog on.
        int lights = kSlots[warmed_ / (kPatterns * 2)];
        int pattern = warmed_ / 2 % kPatterns;
        bool fog = warmed_ % 2 != 0;
        // Variants already built are passed over within the same call.
        if (programs_.count(VariantKey(pattern, lights, fog))) continue;
        const Program* p = ProgramFor(pattern, lights, fog, nullptr);
        // The return below skips the loop's own increment, so it is done here, and before the null
        // check so that a variant which fails is not tried on every call.
        ++warmed_;
        if (!p) return true;
        // One box squashed to a point under the opaque pass's state: the driver compiles
        // the code for that state, and the triangles, with no area, cover no pixel.
        const GpuMesh& box = MeshFor(nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        // instanceCapacity_ must match the buffer's real size, because Draw compares against it
        // before growing.
        instanceCapacity_ = std::max(instanceCapacity_, sizeof(Instance));
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);
        Instance none{};
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof none, &none);
        BindInstances(box, 0);
        glUseProgram(p->id);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glDrawElementsInstanced(GL_TRIANGLES, box.indexCount, GL_UNSIGNED_INT, nullptr, 1);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glBindVertexArray(0);
        glUseProgram(0);
        return true;
    }
    return false;
}

// Appends the visible items to order_ with what sorting and drawing need to know about them. It
// stores pointers into items, so the list must stay unchanged until the drawing is done.
void GlRenderer::Keep(const std::vector<DrawItem>& items, const DrawView& view,
                      const Frustum& frustum, const std::vector<DrawLight>& lamps) {
    for (auto& it : items) {
        const GpuMesh& mesh = MeshFor(it.mesh);
        Sphere s = Placed(mesh.bounds, it.model);
        if (!frustum.Sees(s)) continue;
        // Tested against the lamps Draw kept, so a lamp dropped for being too far away lights
        // nothing.
        bool lit = std::any_of(lamps.begin(), lamps.end(),
                               [&](const DrawLight& l) { return Reaches(l, s); });
        // Errs towards fog: a point's depth cannot exceed its distance, nor that distance the
        // centre's plus the radius. With a far clip of 1000 fog starts at 450, so an object at 440
        // with radius 20 takes the fog variant.
        bool fogged = glm::distance(view.eye, s.centre) + s.radius > view.farClip * kFogStart;
        order_.push_back({&it, &mesh, PatternOf(it.texture), lit, fogged, Mirrored(it.model),
                          it.viewDepth + s.radius});
    }
}

// Points the instance attributes at entry first and leaves the mesh's vertex array bound for the
// draw call. The start is built into the pointers because plain OpenGL 3.3 has no instanced draw
// that takes a first instance.
void GlRenderer::BindInstances(const GpuMesh& mesh, size_t first) {
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    auto at = [&](size_t field) {
        return reinterpret_cast<void*>(first * sizeof(Instance) + field);
    };
    // A matrix attribute is passed as four vec4 columns, 16 bytes apart, at locations 2 to 5.
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              at(offsetof(Instance, model) + c * 4 * sizeof(float)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, color)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, extra)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, size)));
}

// Writes one entry for each item in order_, in the same sequence. It must run after the sort, or
// drawRange would pick up other items' matrices and colours.
void GlRenderer::FillInstances() {
    instances_.clear();
    for (auto& k : order_) {
        const DrawItem* it = k.item;
        Instance in;
        std::memcpy(in.model, glm::value_ptr(it->model), sizeof in.model);
        in.color[0] = it->color.r, in.color[1] = it->color.g, in.color[2] = it->color.b,
        in.color[3] = it->color.a;
        in.extra[0] = float(k.pattern);
        in.extra[1] = it->textureOffset.x, in.extra[2] = it->textureOffset.y, in.extra[3] = 0;
        // The length of a matrix column is the scale along that axis. The shader uses it to
        // correct normals and to measure patterns in metres, so a road stretched to 40 keeps
        // dashes of the same length.
        for (int i = 0; i < 3; ++i)
            in.size[i] = glm::length(glm::vec3(it->model[i]));
        in.size[3] = 0;
        instances_.push_back(in);
    }
}

void GlRenderer::Draw(const DrawList& list, int width, int height) {
    stats_ = {};
    glViewport(0, 0, width, height);
    Vec3 fog = list.view.hasCamera ? Vec3(0.62f, 0.74f, 0.88f) : Vec3(0.07f, 0.08f, 0.11f);
    glClearColor(fog.x, fog.y, fog.z, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without a camera the picture is just the dark clear colour, and stats_ stays at zero.
    if (!list.view.hasCamera) return;
    glm::mat4 vp = list.view.projection * list.view.view;
    Frustum frustum(vp);

    // The nearest lights win when there are more than the shader takes.
    lamps_.assign(list.lights.begin(), list.lights.end());
    auto nearer = [&](const DrawLight& a, const DrawLight& b) {
        return glm::distance(a.position, list.view.eye) < glm::distance(b.position, list.view.eye);
    };
    // partial_sort puts just the first nl lamps in order and leaves the rest unsorted, which is
    // enough because they are cut off next. lamps_ is a copy, so the caller's list keeps its
    // order.
    size_t nl = std::min<size_t>(lamps_.size(), kMaxLights);
    std::partial_sort(lamps_.begin(), lamps_.begin() + ptrdiff_t(nl), lamps_.end(), nearer);
    lamps_.resize(nl);

    // Opaque items grouped by pattern, lamps and mesh (one call each), near to far within a
    // group; then the transparent ones back to front in runs of the same kind.
    order_.clear();
    Keep(list.opaque, list.view, frustum, lamps_);
    // Equal keys end up side by side, which is what lets drawRuns merge them. The ranks come first
    // because they decide what hides what; the mesh is compared by address, which serves for
    // grouping alone. Within a group the nearer items go first, so the depth test can reject
    // pixels behind them.
    std::sort(order_.begin(), order_.end(), [](const KeyedItem& a, const KeyedItem& b) {
        if (PatternRank(a.pattern) != PatternRank(b.pattern))
            return PatternRank(a.pattern) < PatternRank(b.pattern);
        if (a.pattern != b.pattern) return a.pattern < b.pattern;
        if (a.lit != b.lit) return a.lit < b.lit;
        if (a.fogged != b.fogged) return a.fogged < b.fogged;
        if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        return a.farEdge < b.farEdge;
    });
    // Marks where the transparent items begin. They are added after the sort because they must
    // keep the order of list.transparent for blending.
    size_t opaqueCount = order_.size();
    Keep(list.transparent, list.view, frustum, lamps_);
    FillInstances();

    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    size_t bytes = instances_.size() * sizeof(Instance);
    // At least doubling the size keeps a slowly growing scene from resizing the buffer each frame.
    if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    // Orphaned each frame so the driver need not wait for the last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances_.data());

    // Points towards the sun, since the shader takes the dot product of this and the normal.
    Vec3 sun = glm::normalize(Vec3(0.35f, 0.85f, -0.4f));
    int slots = LampSlots(nl);
    Vec3 pos[kMaxLights], dir[kMaxLights], col[kMaxLights];
    glm::vec4 params[kMaxLights];
    for (int i = 0; i < slots; ++i) {
        // Spare places get a black light, which adds nothing whatever its other values are; the
        // range and cone are still filled in so the shader works on defined numbers.
        if (size_t(i) >= nl) {
            pos[i] = list.view.eye, dir[i] = Vec3(0, 0, 1), col[i] = Vec3(0);
            params[i] = {1, 0, 1, 0};
            continue;
        }
        const DrawLight& l = lamps_[size_t(i)];
        pos[i] = l.position;
        dir[i] = l.direction;
        col[i] = Vec3(l.color.r, l.color.g, l.color.b) * l.intensity;
        // The cone's soft edge runs over 0.06 of its cosine; point lights have none.
        bool spot = l.cosHalfAngle > -1;
        // The shader computes cos * y + z and clamps it to 0 to 1. For a cone edge of 0.9 the
        // scale is 16.67 and the bias -15, so a cosine of 0.9 gives 0, 0.93 gives 0.5 and 0.96
        // gives 1. A point light has scale 0 and bias 1, so it shines fully in each direction.
        params[i] = {1 / l.range, spot ? 1 / 0.06f : 0, spot ? -l.cosHalfAngle / 0.06f : 1,
                     spot ? 0.45f : 0};
    }
    const Program* current = nullptr;
    // Switches program when the run needs another one and then uploads the frame's uniforms, since
    // each program holds its own values. They do not change within a frame, so a run that keeps
    // the program needs no upload. current goes stale if anything else calls glUseProgram during
    // the passes.
    auto use = [&](const KeyedItem& k, bool lit) {
        const Program* p = ProgramFor(k.pattern, lit ? slots : 0, k.fogged, nullptr);
        if (!p) p = ProgramFor(0, 0, false, nullptr);  // built at start, so always there
        if (p == current) return;
        current = p;
        glUseProgram(p->id);
        glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(vp));
        glUniform3fv(p->eye, 1, glm::value_ptr(list.view.eye));
        glUniform3fv(p->sunDir, 1, glm::value_ptr(sun));
        glUniform1f(p->far, list.view.farClip);
        glUniform3fv(p->fog, 1, glm::value_ptr(fog));
        if (lit && slots) {
            glUniform3fv(p->lightPos, slots, glm::value_ptr(pos[0]));
            glUniform3fv(p->lightDir, slots, glm::value_ptr(dir[0]));
            glUniform3fv(p->lightColor, slots, glm::value_ptr(col[0]));
            glUniform4fv(p->lightParams, slots, glm::value_ptr(params[0]));
        }
    };
    // The pixels the lamps can reach: an object they reach is drawn with them only there,
    // and without them around it (the lamps add nothing outside), since a road or a
    // pavement reached at one end covers much of the picture.
    PixelBox reach;
    // Grows one box around the areas of all kept lamps, so two lamps at opposite edges also take
    // in the space between them.
    for (auto& l : lamps_)
        reach = Union(reach, ReachOnScreen(l, vp, width, height));
    std::vector<PixelBox>& around = aroundReach_;
    around.clear();
    // Once the box covers three quarters of the picture, splitting saves too little: around stays
    // empty and lit runs are drawn whole. At 1600 by 900 that limit is 1,080,000 pixels.
    if (reach.area() < width * height * 3 / 4) {
        // Full-width strips below and above the box, then the pieces to its left and right. They
        // do not overlap each other or the box, so a see-through object is not blended twice on
        // the same pixel.
        PixelBox bands[] = {{0, 0, width, reach.y0},
                            {0, reach.y1, width, height},
                            {0, reach.y0, reach.x0, reach.y1},
                            {reach.x1, reach.y0, width, reach.y1}};
        for (auto& b : bands)
            if (!b.empty()) around.push_back(b);
        // With no reach on the screen there is nothing to cut around, so the bands are replaced by
        // the whole picture.
        if (reach.empty()) around = {{0, 0, width, height}};
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Shapes are closed, so faces turned away are hidden behind their own front: not
    // drawn, which halves what the rasteriser fills. The game's axes are left-handed, so
    // a face seen from outside winds clockwise on the screen.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Draws entries begin to end of order_ as instances of one mesh. The first entry speaks for
    // the whole run, so they must agree on mesh, variant and mirroring.
    auto drawRange = [&](size_t begin, size_t end) {
        const KeyedItem& k = order_[begin];
        // A mirrored matrix reverses the winding on the screen, so the front side is swapped too;
        // otherwise culling would drop the near faces and keep the far ones.
        glFrontFace(k.mirrored ? GL_CCW : GL_CW);
        BindInstances(*k.mesh, begin);
        auto draw = [&] {
            glDrawElementsInstanced(GL_TRIANGLES, k.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                    GLsizei(end - begin));
            ++stats_.drawCalls;
        };
        // Instances are counted once per run but draw calls each time: ten lit objects split over
        // the box and four bands add 10 instances and 5 calls.
        stats_.instances += int(end - begin);
        if (!k.lit || around.empty()) {
            use(k, k.lit);
            draw();
            return;
        }
        // The scissor limits each draw to its own part of the picture while the geometry stays the
        // same. It is switched off again afterwards, as it would clip later runs and the next
        // clear as well.
        glEnable(GL_SCISSOR_TEST);
        if (!reach.empty()) {
            use(k, true);
            glScissor(reach.x0, reach.y0, reach.x1 - reach.x0, reach.y1 - reach.y0);
            draw();
        }
        // Outside the box the variant without lamps is enough, and it is chosen once for all the
        // bands.
        use(k, false);
        for (auto& b : around) {
            glScissor(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
            draw();
        }
        glDisable(GL_SCISSOR_TEST);
    };
    // Cuts a stretch of order_ into runs by comparing each entry with the first of its run. Just
    // neighbours are merged, so transparent items of one kind with another kind between them take
    // separate calls.
    auto drawRuns = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end;) {
            size_t j = i + 1;
            while (j < end && order_[j].SameRun(order_[i]))
                ++j;
            drawRange(i, j);
            i = j;
        }
    };
    drawRuns(0, opaqueCount);
    if (opaqueCount < order_.size()) {
        // See-through things show their far side through the near one.
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // See-through items still test depth, so opaque ones in front hide them, but they do not
        // write it, so one does not block another drawn later.
        glDepthMask(GL_FALSE);
        drawRuns(opaqueCount, order_.size());
        // Must be turned back on before the next frame, because glClear leaves the depth buffer
        // alone while depth writes are off.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    // Culling and winding are put back so that whatever draws next with ordinary counter-clockwise
    // faces is not culled.
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace kerb::desktop
