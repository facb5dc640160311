#include "desktop/gl_renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>

#include "desktop/shape_geometry.h"

namespace kerb::desktop {

namespace {

constexpr int kMaxLights = 8;

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iModel;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iExtra;
layout(location = 8) in vec4 iSize;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
out vec3 vLocalNormal;
flat out vec4 vColor;
flat out vec4 vExtra;
flat out vec3 vScale;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vec3 s = max(iSize.xyz, vec3(1e-4));
    vNormal = normalize(mat3(iModel) * (aNormal / (s * s)));
    vLocal = aPos;
    vLocalNormal = aNormal;
    vColor = iColor;
    vExtra = iExtra;
    vScale = s;
    gl_Position = uViewProj * w;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
in vec3 vLocalNormal;
flat in vec4 vColor;
flat in vec4 vExtra;
flat in vec3 vScale;
uniform vec3 uEye;
uniform vec3 uSunDir;
uniform float uFar;
uniform vec3 uFog;
uniform int uLightCount;
uniform vec3 uLightPos[8];
uniform vec3 uLightDir[8];
uniform vec3 uLightColor[8];
uniform vec2 uLightParams[8];
out vec4 fragColor;

float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

void main() {
    vec3 n = normalize(vNormal);
    vec3 base = vColor.rgb;
    int pattern = int(vExtra.x + 0.5);
    vec3 m = vLocal * vScale;  // metres on the object
    bool top = vLocalNormal.y > 0.5;
    float emissive = 0.0;
    float gloss = 0.0;
    if (pattern == 1 && top) {  // road: dashed centre line, solid edge lines
        bool alongX = vScale.x >= vScale.z;
        float along = alongX ? m.x : m.z;
        float across = alongX ? m.z : m.x;
        float halfWidth = 0.5 * (alongX ? vScale.z : vScale.x);
        if (abs(across) < 0.12 && fract(along / 8.0) < 0.5) base = vec3(0.95, 0.85, 0.3);
        float e = halfWidth - abs(across);
        if (e > 0.25 && e < 0.4) base = vec3(0.9);
    } else if (pattern == 2) {
        gloss = 1.0;
    } else if (pattern == 3) {
        emissive = 1.0;
    } else if (pattern == 4) {
        float t = fract((m.x + m.z) * 0.5 + vExtra.y * 4.0);
        base *= t < 0.5 ? 1.0 : 0.35;
        emissive = 1.0;
    } else if (pattern == 5) {
        if (fract(m.x * 2.0) < 0.5) base *= 0.3;
    } else if (pattern == 6 && !top && abs(vLocalNormal.y) < 0.5) {  // building windows
        vec2 f = abs(vLocalNormal.x) > 0.5 ? vec2(m.z, m.y) : vec2(m.x, m.y);
        vec2 cell = floor(f / vec2(3.0, 3.2));
        vec2 in_ = fract(f / vec2(3.0, 3.2));
        if (in_.x > 0.2 && in_.x < 0.8 && in_.y > 0.3 && in_.y < 0.8 && m.y > 2.0 - vScale.y * 0.5) {
            bool lit = Hash(cell + floor(vWorld.xz)) > 0.8;
            base = lit ? vec3(1.0, 0.9, 0.6) : vec3(0.2, 0.27, 0.38);
            gloss = 0.6;
        }
    } else if (pattern == 7 && top) {  // paving slabs
        vec2 f = fract(vWorld.xz / 1.5);
        if (min(f.x, f.y) < 0.05) base *= 0.8;
    } else if (pattern == 8) {  // grass
        base *= 0.85 + 0.3 * Hash(floor(vWorld.xz * 2.0));
    }

    vec3 sky = vec3(0.42, 0.46, 0.55), ground = vec3(0.24, 0.22, 0.2);
    vec3 light = mix(ground, sky, n.y * 0.5 + 0.5);
    float sun = max(dot(n, uSunDir), 0.0);
    light += sun * vec3(0.78, 0.74, 0.68);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 l = uLightPos[i] - vWorld;
        float d = length(l);
        l /= max(d, 1e-4);
        float fall = clamp(1.0 - d / uLightParams[i].x, 0.0, 1.0);
        float cone = uLightParams[i].y < -0.5
                         ? 1.0
                         : smoothstep(uLightParams[i].y, uLightParams[i].y + 0.06,
                                      dot(-l, uLightDir[i]));
        light += uLightColor[i] * fall * fall * cone * max(dot(n, l), 0.0);
    }
    vec3 c = base * light;
    if (gloss > 0.0) {
        vec3 v = normalize(uEye - vWorld);
        vec3 h = normalize(v + uSunDir);
        c += gloss * 0.45 * pow(max(dot(n, h), 0.0), 40.0) * vec3(1.0);
    }
    c = mix(c, base * 1.15, emissive);
    float dist = length(vWorld - uEye);
    c = mix(c, uFog, smoothstep(uFar * 0.45, uFar, dist));
    fragColor = vec4(c, vColor.a);
}
)";

GLuint Compile(GLenum kind, const char* src, std::string* error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = fmt::format("the scene shader does not build: {}", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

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
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (!vs) return nullptr;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!fs) {
        glDeleteShader(vs);
        return nullptr;
    }
    r->program_ = glCreateProgram();
    glAttachShader(r->program_, vs);
    glAttachShader(r->program_, fs);
    glLinkProgram(r->program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(r->program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(r->program_, sizeof log, nullptr, log);
        if (error) *error = fmt::format("the scene shader does not link: {}", log);
        return nullptr;
    }
    auto u = [&](const char* name) { return glGetUniformLocation(r->program_, name); };
    r->uViewProj_ = u("uViewProj");
    r->uEye_ = u("uEye");
    r->uSunDir_ = u("uSunDir");
    r->uFar_ = u("uFar");
    r->uFog_ = u("uFog");
    r->uLightCount_ = u("uLightCount");
    r->uLightPos_ = u("uLightPos");
    r->uLightDir_ = u("uLightDir");
    r->uLightColor_ = u("uLightColor");
    r->uLightParams_ = u("uLightParams");
    glGenBuffers(1, &r->instanceVbo_);
    return r;
}

GlRenderer::~GlRenderer() {
    for (auto& [_, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    if (program_) glDeleteProgram(program_);
}

const GlRenderer::GpuMesh& GlRenderer::MeshFor(const Mesh* mesh) {
    auto it = meshes_.find(mesh);
    if (it != meshes_.end()) return it->second;
    // Shapes are fixed for the run (the asset table is read once), so a mesh is built once.
    Geometry g = BuildGeometry(mesh && mesh->hasShape ? mesh->shape : MeshShape{});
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
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices.size() * sizeof(uint32_t)),
                 g.indices.data(), GL_STATIC_DRAW);
    for (GLuint a = 2; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    m.indexCount = GLsizei(g.indices.size());
    return meshes_.emplace(mesh, m).first->second;
}

void GlRenderer::FillInstances(const std::vector<const DrawItem*>& items) {
    instances_.clear();
    for (auto* it : items) {
        Instance in;
        std::memcpy(in.model, glm::value_ptr(it->model), sizeof in.model);
        in.color[0] = it->color.r, in.color[1] = it->color.g, in.color[2] = it->color.b,
        in.color[3] = it->color.a;
        in.extra[0] = float(PatternOf(it->texture));
        in.extra[1] = it->textureOffset.x, in.extra[2] = it->textureOffset.y, in.extra[3] = 0;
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
    if (!list.view.hasCamera) return;

    // Opaque items grouped by mesh (one call each), then the transparent ones back to front
    // in runs of the same mesh.
    order_.clear();
    for (auto& it : list.opaque)
        order_.push_back(&it);
    std::stable_sort(order_.begin(), order_.end(),
                     [](const DrawItem* a, const DrawItem* b) { return a->mesh < b->mesh; });
    size_t opaqueCount = order_.size();
    for (auto& it : list.transparent)
        order_.push_back(&it);
    FillInstances(order_);

    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    size_t bytes = instances_.size() * sizeof(Instance);
    if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    // Orphaned each frame so the driver need not wait for the last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances_.data());

    glUseProgram(program_);
    glm::mat4 vp = list.view.projection * list.view.view;
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3fv(uEye_, 1, glm::value_ptr(list.view.eye));
    Vec3 sun = glm::normalize(Vec3(0.35f, 0.85f, -0.4f));
    glUniform3fv(uSunDir_, 1, glm::value_ptr(sun));
    glUniform1f(uFar_, list.view.farClip);
    glUniform3fv(uFog_, 1, glm::value_ptr(fog));
    int nl = std::min<int>(int(list.lights.size()), kMaxLights);
    Vec3 pos[kMaxLights], dir[kMaxLights], col[kMaxLights];
    glm::vec2 params[kMaxLights];
    // The nearest lights win when there are more than the shader takes.
    std::vector<const DrawLight*> lights;
    for (auto& l : list.lights)
        lights.push_back(&l);
    std::partial_sort(lights.begin(), lights.begin() + nl, lights.end(),
                      [&](const DrawLight* a, const DrawLight* b) {
                          return glm::distance(a->position, list.view.eye) <
                                 glm::distance(b->position, list.view.eye);
                      });
    for (int i = 0; i < nl; ++i) {
        pos[i] = lights[size_t(i)]->position;
        dir[i] = lights[size_t(i)]->direction;
        col[i] = Vec3(lights[size_t(i)]->color.r, lights[size_t(i)]->color.g,
                      lights[size_t(i)]->color.b) *
                 lights[size_t(i)]->intensity;
        params[i] = {lights[size_t(i)]->range, lights[size_t(i)]->cosHalfAngle};
    }
    glUniform1i(uLightCount_, nl);
    if (nl) {
        glUniform3fv(uLightPos_, nl, glm::value_ptr(pos[0]));
        glUniform3fv(uLightDir_, nl, glm::value_ptr(dir[0]));
        glUniform3fv(uLightColor_, nl, glm::value_ptr(col[0]));
        glUniform2fv(uLightParams_, nl, glm::value_ptr(params[0]));
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    auto drawRange = [&](size_t begin, size_t end) {
        const GpuMesh& m = MeshFor(order_[begin]->mesh);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        auto at = [&](size_t field) {
            return reinterpret_cast<void*>(begin * sizeof(Instance) + field);
        };
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  at(offsetof(Instance, model) + c * 4 * sizeof(float)));
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              at(offsetof(Instance, color)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              at(offsetof(Instance, extra)));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              at(offsetof(Instance, size)));
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(end - begin));
        ++stats_.drawCalls;
        stats_.instances += int(end - begin);
    };
    auto drawRuns = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end;) {
            size_t j = i + 1;
            while (j < end && order_[j]->mesh == order_[i]->mesh)
                ++j;
            drawRange(i, j);
            i = j;
        }
    };
    drawRuns(0, opaqueCount);
    if (opaqueCount < order_.size()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        drawRuns(opaqueCount, order_.size());
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace kerb::desktop
