#include "world/city_grid.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"

namespace kerb {

namespace {

constexpr int kMaxBlocksPerSide = 64;  // 4096 blocks: far beyond a playable city

struct Rng {
    uint64_t s;
    explicit Rng(int seed) : s(uint64_t(uint32_t(seed)) * 0x9E3779B97F4A7C15ull + 1) {}
    float Next() {  // [0, 1)
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        return float(s >> 40) / float(1ull << 24);
    }
};

// Distance in the ground plane from p to the rectangle centre c, half extents h.
float DistanceToRect(Vec3 p, Vec3 c, Vec2 h) {
    float dx = std::max(std::abs(p.x - c.x) - h.x, 0.0f);
    float dz = std::max(std::abs(p.z - c.z) - h.y, 0.0f);
    return std::sqrt(dx * dx + dz * dz);
}

void CollectPositions(const SceneObject& o, std::vector<Vec3>& out) {
    out.push_back(o.position());
    for (auto* c : o.children())
        CollectPositions(*c, out);
}

// The points buildings keep `clearance` away from, sorted into square cells of the ground
// plane: a city has hundreds of lots and thousands of points, and a lot need only look at
// the few cells its reach touches. A cell is at least a lot's reach wide, so that is at most
// four by four of them; a far-off point widens the cells rather than making more of them.
class ClearPoints {
  public:
    ClearPoints(const std::vector<Vec3>& points, float clearance, float lotHalf)
        : clearance_(clearance) {
        std::vector<const Vec3*> kept;
        for (const Vec3& p : points)
            // A point at no finite place is never within reach of a lot.
            if (std::isfinite(p.x) && std::isfinite(p.z)) kept.push_back(&p);
        if (kept.empty()) return;
        lo_ = hi_ = Vec2(kept[0]->x, kept[0]->z);
        for (const Vec3* p : kept) {
            lo_ = glm::min(lo_, Vec2(p->x, p->z));
            hi_ = glm::max(hi_, Vec2(p->x, p->z));
        }
        Vec2 span = hi_ - lo_;
        cell_ = std::max({clearance + lotHalf, span.x / kMaxCells, span.y / kMaxCells, 1.0f});
        nx_ = Index(span.x) + 1;
        nz_ = Index(span.y) + 1;
        // Counted, then placed: each cell's points lie together.
        start_.assign(size_t(nx_ * nz_) + 1, 0);
        for (const Vec3* p : kept)
            ++start_[CellOf(*p) + 1];
        for (size_t i = 1; i < start_.size(); ++i)
            start_[i] += start_[i - 1];
        points_.resize(kept.size());
        std::vector<uint32_t> next(start_.begin(), start_.end() - 1);
        for (const Vec3* p : kept)
            points_[next[CellOf(*p)]++] = *p;
    }

    bool Near(Vec3 c, Vec2 half) const {
        if (points_.empty()) return false;
        // A quarter cell more than the reach: no rounding of the sums can miss a point.
        Vec2 reach = half + Vec2(clearance_ + cell_ / 4);
        int x0 = Index(c.x - reach.x - lo_.x), x1 = Index(c.x + reach.x - lo_.x);
        int z0 = Index(c.z - reach.y - lo_.y), z1 = Index(c.z + reach.y - lo_.y);
        for (int x = std::max(x0, 0); x <= std::min(x1, nx_ - 1); ++x)
            for (int z = std::max(z0, 0); z <= std::min(z1, nz_ - 1); ++z) {
                size_t cell = size_t(x * nz_ + z);
                for (uint32_t i = start_[cell]; i < start_[cell + 1]; ++i)
                    if (DistanceToRect(points_[i], c, half) < clearance_) return true;
            }
        return false;
    }

  private:
    static constexpr float kMaxCells = 64;  // per side

    // The cell of an offset from the low corner; out of the grid is -1 or past its end.
    int Index(float offset) const {
        return int(std::clamp(std::floor(offset / cell_), -1.0f, kMaxCells + 1));
    }
    size_t CellOf(const Vec3& p) const {
        return size_t(Index(p.x - lo_.x) * nz_ + Index(p.z - lo_.y));
    }

    float clearance_;
    float cell_ = 1;
    Vec2 lo_{0}, hi_{0};
    int nx_ = 0, nz_ = 0;
    std::vector<uint32_t> start_;  // cell k's points are points_[start_[k], start_[k + 1])
    std::vector<Vec3> points_;
};

}  // namespace

void CityGrid::OnCreate() {
    // Bad numbers are mended, with one warning, rather than leaving the city without streets.
    auto mend = [&](float& v, float lo, float hi, const char* name) {
        if (std::isfinite(v) && v >= lo && v <= hi) return;
        float fixed = std::isfinite(v) ? std::clamp(v, lo, hi) : lo;
        Log::Warning(fmt::format("CityGrid on \"{}\": {} {} is out of range, {} used",
                                 gameObject().Path(), name, v, fixed));
        v = fixed;
    };
    mend(size, 10, 100000, "size");
    mend(roadWidth, 2, 100, "roadWidth");
    mend(blockSize, roadWidth + 4, 10000, "blockSize");
    mend(pavementWidth, 0, (blockSize - roadWidth) / 4, "pavementWidth");
    mend(minHeight, 1, 1000, "minHeight");
    mend(maxHeight, minHeight, 1000, "maxHeight");
    mend(clearance, 0, 1000, "clearance");
    mend(plazaRadius, 0, 10000, "plazaRadius");

    World& w = world();
    SceneObject& self = gameObject();
    Vec3 origin = self.position();
    auto slab = [&](const std::string& name, Vec3 centre, Vec3 extent, Material* m,
                    float yawDegrees = 0) {
        SceneObject* o = w.CreateObject(name, &self);
        o->SetPosition(centre);
        if (yawDegrees != 0) o->SetRotation(Euler(0, yawDegrees, 0));
        o->SetLocalScale(extent);
        auto* r = o->AddComponent<Renderer>();
        if (m) r->materials.push_back(m);
        o->AddComponent<MeshFilter>()->mesh = mesh;
        return o;
    };

    float half = size / 2;
    // Grid lines through the origin, as far out as the ground reaches.
    int n = std::min(int((half - roadWidth / 2) / blockSize), kMaxBlocksPerSide / 2);

    // Roads and blocks cover the square out to the last line's kerb, so the ground is only
    // the frame around it: ground under them would be filled and thrown away every frame.
    float covered = float(n) * blockSize + roadWidth / 2, rim = half - covered;
    if (rim > 0.01f) {
        float mid = (half + covered) / 2;
        int piece = 0;
        auto ground = [&](Vec3 at, Vec3 extent) {
            slab(fmt::format("Ground{}", piece++), origin + at + Vec3(0, -0.05f, 0), extent,
                 groundMaterial);
        };
        ground({0, 0, -mid}, {size, 0.1f, rim});
        ground({0, 0, mid}, {size, 0.1f, rim});
        ground({-mid, 0, 0}, {rim, 0.1f, 2 * covered});
        ground({mid, 0, 0}, {rim, 0.1f, 2 * covered});
    }
    std::vector<float> lines;
    for (int k = -n; k <= n; ++k)
        lines.push_back(float(k) * blockSize);
    for (size_t i = 0; i < lines.size(); ++i) {
        float c = lines[i];
        // Roads one way sit a hair above the other so crossings do not flicker.
        slab(fmt::format("RoadX{}", i), origin + Vec3(0, 0.01f, c), {size, 0.02f, roadWidth},
             roadMaterial);
        slab(fmt::format("RoadZ{}", i), origin + Vec3(c, 0.012f, 0), {roadWidth, 0.02f, size},
             roadMaterial);
    }
    auto onGrid = [&](float v) {
        float k = std::round(v / blockSize);
        return std::abs(v - k * blockSize) < 0.01f && std::abs(k) <= float(n);
    };

    // Traffic loops get their own road wherever they leave the grid.
    std::vector<Vec3> clear;
    int seg = 0;
    for (auto& p : paths) {
        if (!p) continue;
        std::vector<Vec3> pts;
        for (auto* c : p->children())
            pts.push_back(c->position());
        for (size_t i = 0; pts.size() > 1 && i < pts.size(); ++i) {
            Vec3 a = pts[i], b = pts[(i + 1) % pts.size()];
            if (pts.size() == 2 && i == 1) break;
            Vec3 d = b - a;
            float len = std::sqrt(d.x * d.x + d.z * d.z);
            if (len < 0.01f) continue;
            bool alongGrid = (std::abs(d.x) < 0.01f && onGrid(a.x - origin.x)) ||
                             (std::abs(d.z) < 0.01f && onGrid(a.z - origin.z));
            // Buildings keep off the path's road either way.
            for (float t = 0; t <= len; t += roadWidth)
                clear.push_back(a + d * (t / len));
            if (alongGrid) continue;
            float yaw = glm::degrees(std::atan2(d.x, d.z));
            slab(fmt::format("PathRoad{}", seg++), (a + b) * 0.5f + Vec3(0, 0.014f, 0),
                 {roadWidth, 0.02f, len + roadWidth}, roadMaterial, yaw);
        }
    }
    for (auto& k : keepClear)
        if (k) CollectPositions(*k, clear);

    // Blocks between the lines: a pavement slab with up to four buildings on it.
    Rng rng(seed);
    float inner = blockSize - roadWidth;
    float lot = (inner - 2 * pavementWidth) / 2;
    ClearPoints keepOff(clear, clearance, lot / 2);
    buildingCount = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        for (size_t j = 0; j + 1 < lines.size(); ++j) {
            Vec3 centre =
                origin + Vec3((lines[i] + lines[i + 1]) / 2, 0, (lines[j] + lines[j + 1]) / 2);
            std::string block = fmt::format("Block{}_{}", i, j);
            // Low enough that a car crossing it (it has no collider) does not sink out of sight.
            slab(block, centre + Vec3(0, 0.04f, 0), {inner, 0.08f, inner}, pavementMaterial);
            for (int q = 0; q < 4; ++q) {
                float h = minHeight + (maxHeight - minHeight) * rng.Next();
                float look = rng.Next(), shrink = 0.7f + 0.25f * rng.Next();
                Vec3 c =
                    centre + Vec3((q % 2 ? 0.5f : -0.5f) * lot, 0, (q / 2 ? 0.5f : -0.5f) * lot);
                Vec2 foot(lot * shrink / 2);
                bool blocked = keepOff.Near(c, foot) ||
                               std::any_of(plazas.begin(), plazas.end(), [&](const ObjectRef& p) {
                                   return p && DistanceToRect(p->position(), c, foot) < plazaRadius;
                               });
                if (blocked) continue;
                Material* m =
                    buildingMaterials.empty()
                        ? nullptr
                        : buildingMaterials[size_t(look * float(buildingMaterials.size())) %
                                            buildingMaterials.size()];
                SceneObject* b = slab(fmt::format("{}Building{}", block, q), c + Vec3(0, h / 2, 0),
                                      {foot.x * 2, h, foot.y * 2}, m);
                if (solidBuildings) b->AddComponent<BoxCollider>();  // unit box, scaled
                ++buildingCount;
            }
        }
}

}  // namespace kerb
