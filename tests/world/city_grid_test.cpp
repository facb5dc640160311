// The generated city: roads on the grid and along traffic loops off it, buildings with
// solid colliders that keep clear of what the player must reach, and mended bad numbers.
#include "world/city_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

struct CityGridTest : TestWorld {
    std::vector<SceneObject*> Named(SceneObject* city, const std::string& prefix) {
        std::vector<SceneObject*> out;
        for (auto* c : city->children())
            if (c->name().rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    SceneObject* City(std::function<void(CityGrid&)> setup) {
        world.BeginBuilding();
        SceneObject* o = Create("Streets");
        setup(*o->AddComponent<CityGrid>());
        world.EndBuilding();
        Frames(1);
        return o;
    }
};

TEST_F(CityGridTest, RoadsBlocksAndSolidBuildings) {
    SceneObject* mission = Create("Mission");
    mission->SetPosition({40, 0, 40});  // the middle of the block at (40, 40)
    SceneObject* path = Create("Path");
    for (Vec3 p : {Vec3(-80, 0, -80), Vec3(80, 0, -80), Vec3(30, 0, 70)})
        Create("W", path)->SetPosition(p);
    SceneObject* city = City([&](CityGrid& g) {
        g.size = 340;
        g.blockSize = 80;
        g.roadWidth = 10;
        g.clearance = 5;
        g.keepClear.push_back(mission);
        g.paths.push_back(path);
    });
    // Lines at -160 .. 160 both ways; 4 x 4 blocks between them.
    EXPECT_EQ(Named(city, "RoadX").size(), 5u);
    EXPECT_EQ(Named(city, "RoadZ").size(), 5u);
    EXPECT_EQ(Named(city, "Block").size(),
              16u + unsigned(city->GetComponent<CityGrid>()->buildingCount));
    // The loop's first leg lies on the grid line z = -80; the two others leave it.
    EXPECT_EQ(Named(city, "PathRoad").size(), 2u);

    auto buildings = Named(city, "Block");
    buildings.erase(std::remove_if(buildings.begin(), buildings.end(),
                                   [](SceneObject* o) {
                                       return o->name().find("Building") == std::string::npos;
                                   }),
                    buildings.end());
    ASSERT_FALSE(buildings.empty());
    for (auto* b : buildings) {
        EXPECT_TRUE(b->GetComponent<BoxCollider>() && !b->GetComponent<BoxCollider>()->isTrigger);
        EXPECT_TRUE(b->GetComponent<Renderer>() && b->GetComponent<MeshFilter>());
        Vec3 p = b->position(), s = b->lossyScale();
        EXPECT_GT(std::max(std::abs(p.x - 40) - s.x / 2, std::abs(p.z - 40) - s.z / 2), 5.0f)
            << b->name() << " stands on the mission point";
        EXPECT_NEAR(p.y, s.y / 2, 1e-3) << "standing on the ground";
    }
    EXPECT_EQ(buildings.size(), size_t(city->GetComponent<CityGrid>()->buildingCount));
}

// Every spot of the square is covered, and the ground lies only where nothing else does
// (covered ground would be filled and thrown away every frame).
TEST_F(CityGridTest, GroundOnlyInTheFrameTheGridLeaves) {
    struct Case {
        float size, blockSize, roadWidth;
        size_t groundPieces;
    };
    for (Case c : {Case{340, 80, 10, 4},      // lines to +-160, kerbs at +-165: a 5 m frame
                   Case{330, 80, 10, 0},      // the last kerb on the edge: no ground at all
                   Case{100, 200, 12, 4}}) {  // one line, no block
        SceneObject* city = City([&](CityGrid& g) {
            g.size = c.size;
            g.blockSize = c.blockSize;
            g.roadWidth = c.roadWidth;
        });
        auto under = [&](const std::string& prefix, float x, float z) {
            for (auto* o : Named(city, prefix)) {
                Vec3 p = o->position(), s = o->lossyScale();
                if (std::abs(x - p.x) <= s.x / 2 && std::abs(z - p.z) <= s.z / 2) return true;
            }
            return false;
        };
        EXPECT_EQ(Named(city, "Ground").size(), c.groundPieces) << c.size;
        for (float x = -c.size / 2 + 0.5f; x < c.size / 2; x += 2.5f)
            for (float z = -c.size / 2 + 0.5f; z < c.size / 2; z += 2.5f) {
                bool street = under("Road", x, z) || under("Block", x, z);
                EXPECT_NE(street, under("Ground", x, z) && !under("Road", x, z))
                    << c.size << ": at " << x << ", " << z;
            }
        world.Destroy(city);
        Frames(1);
    }
}

// Points anywhere keep the lots near them empty: scattered over the city and on lot edges,
// alone and beside one far outside the city (which widens the lookup's cells) and one at no
// finite place at all.
TEST_F(CityGridTest, EveryKeepClearPointIsKeptClearWhereverItLies) {
    std::vector<Vec3> scattered;
    uint32_t r = 12345;
    auto next = [&] {
        r = r * 1664525u + 1013904223u;
        return float(r >> 8) / float(1u << 24) * 340 - 170;
    };
    for (int i = 0; i < 40; ++i)
        scattered.push_back({next(), 0, next()});
    for (float edge : {-120.0f, -40.0f, 40.0f, 120.0f})
        scattered.push_back({edge + 20, 0, edge - 20});
    std::vector<Vec3> withStrays = scattered;
    withStrays.push_back({1e6f, 0, -1e6f});
    withStrays.push_back({std::nanf(""), 0, 0});

    for (const auto& points : {scattered, withStrays}) {
        SceneObject* marks = Create("Marks");
        for (Vec3 p : points)
            Create("M", marks)->SetPosition(p);
        SceneObject* city = City([&](CityGrid& g) {
            g.size = 340;
            g.clearance = 6;
            g.keepClear.push_back(marks);
        });
        int built = 0;
        for (auto* b : city->children()) {
            if (b->name().find("Building") == std::string::npos) continue;
            ++built;
            Vec3 c = b->position(), s = b->lossyScale();
            for (Vec3 p : points) {
                float dx = std::max(std::abs(p.x - c.x) - s.x / 2, 0.0f);
                float dz = std::max(std::abs(p.z - c.z) - s.z / 2, 0.0f);
                EXPECT_FALSE(std::sqrt(dx * dx + dz * dz) < 6)
                    << b->name() << " stands within reach of (" << p.x << ", " << p.z << ")";
            }
        }
        EXPECT_GT(built, 0);
        EXPECT_LT(built, 64) << "some lots are kept clear";
        world.Destroy(city);
        world.Destroy(marks);
        Frames(1);
    }
}

TEST_F(CityGridTest, APlazaLeavesAnOpenSquareAroundItsObject) {
    SceneObject* start = Create("Start");
    start->SetPosition({80, 0, 80});  // a crossing
    SceneObject* city = City([&](CityGrid& g) {
        g.size = 340;
        g.plazas.push_back(start);
        g.plazaRadius = 45;
    });
    int near = 0, far = 0;
    for (auto* b : city->children()) {
        if (b->name().find("Building") == std::string::npos) continue;
        Vec3 p = b->position(), s = b->lossyScale();
        float dx = std::max(std::abs(p.x - 80) - s.x / 2, 0.0f);
        float dz = std::max(std::abs(p.z - 80) - s.z / 2, 0.0f);
        (std::sqrt(dx * dx + dz * dz) < 45 ? near : far)++;
    }
    EXPECT_EQ(near, 0);
    EXPECT_GT(far, 0) << "the rest of the city still stands";
}

TEST_F(CityGridTest, SameSeedSameCityAndBadNumbersAreMended) {
    auto heights = [&](int seed) {
        SceneObject* c = City([&](CityGrid& g) {
            g.size = 200;
            g.seed = seed;
        });
        std::vector<float> h;
        for (auto* o : c->children())
            if (o->name().find("Building") != std::string::npos) h.push_back(o->lossyScale().y);
        world.Destroy(c);
        Frames(1);
        return h;
    };
    EXPECT_EQ(heights(3), heights(3));
    EXPECT_NE(heights(3), heights(4));

    SceneObject* c = City([](CityGrid& g) {
        g.size = 60;
        g.blockSize = -5;
        g.roadWidth = 0;
    });
    EXPECT_TRUE(Logged("CityGrid on \"Streets\": roadWidth 0 is out of range, 2 used"));
    EXPECT_FLOAT_EQ(c->GetComponent<CityGrid>()->blockSize, 6);
}

}  // namespace
}  // namespace kerb::test
