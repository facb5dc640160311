// A whole city frame: the shipped city scene grown to 1,000 (or 4,000) traffic cars on
// looping paths, 1,000 spinning props and 500 money packs, with the HUD up and the collect
// mission running. Each iteration is one World::Step(1/60) on the running game; median and
// p99 come from per-frame timings. There is no peer for a whole game's frame: the figures
// stand on their own, and the per-part benchmarks (physics_bench, engine_bench) carry peers.
//
// The player drives with the arrow keys round the traffic loop in the middle, at about
// 14 m/s, catching up with the traffic on it (the cars stop for it and shove it), with the
// vehicle camera following smoothly. The city's physics is also run on Bullet alone, built
// from the same colliders, in the same run.
//
// The visibility pass is timed inside real frames, between the last after-update hook and
// the first deferred destroy, on a world that moves as the game does. The memory benchmark
// reports the heap a city takes at 1,000 and 4,000 cars.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/bullet_mirror.h"
#include "bench/child_process.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_loader.h"
#include "engine/vehicle/path_mover.h"
#include "engine/vehicle/vehicle.h"
#include "missions/missions_controller.h"
#include "world/traffic_move.h"

namespace kerb {
namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kProps = 1000;
constexpr int kMoneyPacks = 500;
// Traffic loops: squares of kLoopSide on a lattice of kPitch, 16 x 16 loops for up to 1,024
// cars and wider for more. Both are whole numbers of the city's 80 m blocks and the loops
// start on a block line, so the middle loops run on the generated streets, not through
// their buildings.
constexpr float kPitch = 320.0f;
constexpr float kLoopSide = 160.0f;
constexpr int kLoopPoints = 8;  // corners and mid-sides
constexpr int kCarsPerLoop = 4;
constexpr int kWarmupFrames = 180;

fs::path SourceDir() {
    if (const char* env = std::getenv("KERB_SOURCE_DIR")) return env;
    return fs::path(__FILE__).parent_path().parent_path();
}

struct Stats {
    double median = 0, p99 = 0, mean = 0, max = 0;
};

Stats Summarise(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, size_t(std::ceil(0.99 * double(v.size()))) - 1)];
    s.max = v.back();
    for (double x : v)
        s.mean += x;
    s.mean /= double(v.size());
    return s;
}

class BigCity {
  public:
    explicit BigCity(int cars) : trafficCars(cars) {
        while (grid * grid * kCarsPerLoop < cars)
            grid *= 2;
    }
    bool Build(std::string* err) {
        Log::SetEcho(false);
        SceneLoadResult errors;
        SceneLoader::RegisterFolder(world, (SourceDir() / "scenes").string(), &errors);
        if (!errors.ok()) return Fail(err, errors.Summary());
        if (!world.LoadSceneNow("City"))
            return Fail(err, "the City scene does not load: " +
                                 (Log::Lines().empty() ? "" : Log::Lines().back().text));
        world.Step(kFrame);

        SceneObject* car = world.FindAny("Traffic/TrafficCar0");
        SceneObject* traffic = world.FindAny("Traffic");
        SceneObject* prop = world.FindAny("Props/SpinningSign");
        SceneObject* props = world.FindAny("Props");
        SceneObject* pack = world.FindAny("MoneyPacks/Pack0");
        SceneObject* packs = world.FindAny("MoneyPacks");
        auto* missions = world.FindObjectOfType<MissionsController>();
        if (!car || !traffic || !prop || !props || !pack || !packs || !missions)
            return Fail(err, "the City scene lacks a traffic car, prop, money pack or missions");

        std::mt19937 rng(7);
        const float half = grid * kPitch / 2;
        // A spot inside a loop, away from its roads (props and packs stand in blocks).
        std::uniform_int_distribution<int> cell(0, grid - 1);
        std::uniform_real_distribution<float> inner(40, kLoopSide - 40), turn(0, 360);
        auto blockSpot = [&](float y) {
            float x0 = -half + cell(rng) * kPitch + (kPitch - kLoopSide) / 2;
            float z0 = -half + cell(rng) * kPitch + (kPitch - kLoopSide) / 2;
            return Vec3(x0 + inner(rng), y, z0 + inner(rng));
        };

        int cars = int(world.FindObjectsOfType<TrafficMove>().size());
        std::uniform_real_distribution<float> loopSpeed(6, 10);
        for (int loop = 0; cars < trafficCars && loop < grid * grid; ++loop) {
            float x0 = -half + float(loop % grid) * kPitch + (kPitch - kLoopSide) / 2;
            float z0 = -half + float(loop / grid) * kPitch + (kPitch - kLoopSide) / 2;
            SceneObject* path = world.CreateObject(fmt::format("Loop{}", loop), traffic);
            std::vector<ObjectRef> points;
            const float s = kLoopSide, m = kLoopSide / 2;
            const Vec2 corners[kLoopPoints] = {{0, 0}, {m, 0}, {s, 0}, {s, m},
                                               {s, s}, {m, s}, {0, s}, {0, m}};
            for (int i = 0; i < kLoopPoints; ++i) {
                SceneObject* w = world.CreateObject(fmt::format("W{}", i), path);
                w->SetPosition(Vec3(x0 + corners[i].x, 0, z0 + corners[i].y));
                points.emplace_back(w);
            }
            float speed = loopSpeed(rng);  // one speed a loop: cars keep their spacing
            for (int k = 0; k < kCarsPerLoop && cars < trafficCars; ++k, ++cars) {
                int first = k * kLoopPoints / kCarsPerLoop;
                SceneObject* copy =
                    world.Instantiate(*car, points[size_t(first)]->position(), Identity(), traffic);
                auto* mover = copy->GetComponent<PathMover>();
                mover->waypoints.clear();
                for (int i = 0; i < kLoopPoints; ++i)
                    mover->waypoints.push_back(points[size_t((first + i) % kLoopPoints)]);
                mover->speed = speed;
            }
        }
        for (int i = 1; i < kProps; ++i)
            world.Instantiate(*prop, blockSpot(6), AngleAxis(turn(rng), kUp), props);
        for (int i = int(packs->children().size()); i < kMoneyPacks; ++i)
            world.Instantiate(*pack, blockSpot(0), Identity(), packs);

        // The player's car onto a corner of the middle loop, facing along its road.
        int mid = (grid / 2) * grid + grid / 2;
        SceneObject* loop = world.FindAny(fmt::format("Traffic/Loop{}", mid));
        player = world.FindWithTag("Player");
        if (!loop || !player) return Fail(err, "no traffic loop or player car to drive");
        for (SceneObject* w : loop->children())
            route.push_back(w->position());
        // 8 m before the first corner, on the road towards the second.
        Vec3 start = route[0] - glm::normalize(route[1] - route[0]) * 8.0f;
        if (auto* body = player->GetComponent<Rigidbody>())
            body->MovePosition(start);
        else
            player->SetPosition(start);
        player->SetRotation(LookRotation(route[1] - route[0]));
        next = 1;
        for (auto* cam : world.FindObjectsOfType<VehicleCamera>())
            cam->damping = 4;

        world.Step(kFrame);
        missions->MissionPointTriggered(0);
        world.Step(kFrame);
        missions->OnBtnBriefOk();
        for (int i = 0; i < kWarmupFrames; ++i)
            Frame();
        if (world.timeScale() != 1) return Fail(err, "the mission did not start");
        logLinesAfterBuild = Log::Lines().size();
        for (auto& l : Log::Lines())
            if (l.level != LogLevel::Info) {
                if (std::getenv("KERB_CITY_VERBOSE")) std::fprintf(stderr, "%s\n", l.text.c_str());
                ++buildWarnings;
            }
        return true;
    }

    // The player's keys for this frame: throttle up to the cruising speed, steering towards
    // the next corner of the loop; then one frame.
    void Frame() {
        Input& in = world.input();
        Vec3 at = player->position();
        Vec3 to = route[next] - at;
        to.y = 0;
        if (glm::length(to) < 12) {
            next = (next + 1) % route.size();
            ++cornersPassed;
        }
        Vec3 fwd = player->forward();
        Vec3 right = player->rotation() * kRight;
        float angle = std::atan2(glm::dot(right, to), glm::dot(fwd, to));
        auto* body = player->GetComponent<Rigidbody>();
        float speed = body ? glm::length(body->velocity) : 0;
        Key(in, "Up", speed < 14);
        Key(in, "Right", angle > 0.08f);
        Key(in, "Left", angle < -0.08f);
        world.Step(kFrame);
    }

    size_t Visible() const {
        size_t n = 0;
        for (auto* r : world.FindObjectsOfType<Renderer>())
            n += r->isVisible();
        return n;
    }

    World world;
    const int trafficCars;
    int grid = 16;  // loops a side
    SceneObject* player = nullptr;
    std::vector<Vec3> route;
    size_t next = 0;
    size_t cornersPassed = 0;  // shows the player really drives the loop
    std::vector<std::string> held;
    size_t logLinesAfterBuild = 0;
    int buildWarnings = 0;

  private:
    void Key(Input& in, const char* key, bool down) {
        auto it = std::find(held.begin(), held.end(), key);
        if (down && it == held.end()) {
            in.QueueKeyDown(key);
            held.push_back(key);
        } else if (!down && it != held.end()) {
            in.QueueKeyRelease(key);
            held.erase(it);
        }
    }
    static bool Fail(std::string* err, std::string text) {
        *err = std::move(text);
        return false;
    }
};

// One city of each size for the whole run, built on first use.
BigCity* City(int cars, std::string* err) {
    static std::map<int, std::unique_ptr<BigCity>> cities;
    static std::map<int, std::string> failures;
    auto& city = cities[cars];
    auto& failure = failures[cars];
    if (!city && failure.empty()) {
        auto c = std::make_unique<BigCity>(cars);
        if (c->Build(&failure))
            city = std::move(c);
        else if (failure.empty())
            failure = "build failed";
    }
    *err = failure;
    return city.get();
}

void BM_CityFrame(benchmark::State& state) {
    std::string err;
    BigCity* city = City(int(state.range(0)), &err);
    if (!city) {
        state.SkipWithError(err.c_str());
        return;
    }
    World& w = city->world;
    std::vector<double> us;
    Vec3 start = city->player->position();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        city->Frame();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        us.push_back(s * 1e6);
    }
    Stats st = Summarise(us);
    state.counters["median_us"] = st.median;
    state.counters["p99_us"] = st.p99;
    state.counters["max_us"] = st.max;
    state.counters["objects"] = double(w.objectCount());
    state.counters["colliders"] = double(w.physics().colliderCount());
    state.counters["renderers"] = double(w.render().rendererCount());
    state.counters["visible"] = double(city->Visible());
    state.counters["build_warnings"] = double(city->buildWarnings);
    state.counters["contacts"] = double(w.physics().contactCount());
    state.counters["corners_passed"] = double(city->cornersPassed);
    state.counters["solved_bodies"] = double(w.physics().solvedBodyCount());
    state.counters["player_moved_m"] = double(glm::distance(start, city->player->position()));
    state.counters["new_log_lines"] = double(Log::Lines().size() - city->logLinesAfterBuild);
}
// A fixed frame count so that p99 always stands on the same sample; KERB_CITY_FRAMES
// shortens it for profiling runs.
int64_t CityFrames() {
    const char* env = std::getenv("KERB_CITY_FRAMES");
    return env && std::atoll(env) > 0 ? std::atoll(env) : 3000;
}
BENCHMARK(BM_CityFrame)
    ->ArgName("cars")
    ->Arg(1000)
    ->Arg(4000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(CityFrames());

// The visibility pass as a frame runs it: from the end of the after-update hooks (a mark
// that is the last of them) to the first deferred destroy (a mark object destroyed each
// frame). What the pass costs depends on what moved since the last one; this is the pass
// the game pays, not a second one over an unchanged world.
using SteadyTime = std::chrono::steady_clock::time_point;
struct LateMark : Component {
    SteadyTime* at = nullptr;
    void OnLateUpdate() override { *at = std::chrono::steady_clock::now(); }
};
struct DestroyMark : Component {
    SteadyTime* at = nullptr;
    void OnDestroy() override { *at = std::chrono::steady_clock::now(); }
};

void BM_CityVisibilityInFrame(benchmark::State& state) {
    std::string err;
    BigCity* city = City(int(state.range(0)), &err);
    if (!city) {
        state.SkipWithError(err.c_str());
        return;
    }
    World& w = city->world;
    SteadyTime lateEnd, destroyStart;
    SceneObject* mark = w.CreateObject("BenchLateMark");
    mark->AddComponent<LateMark>()->at = &lateEnd;
    w.Step(kFrame);
    std::vector<double> us, frames;
    size_t refreshed = 0;
    for (auto _ : state) {
        SceneObject* end = w.CreateObject("BenchDestroyMark");
        end->AddComponent<DestroyMark>()->at = &destroyStart;
        w.Destroy(end);
        auto t0 = std::chrono::steady_clock::now();
        w.Step(kFrame);
        auto t1 = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(destroyStart - lateEnd).count();
        state.SetIterationTime(s);
        us.push_back(s * 1e6);
        frames.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        refreshed += w.render().refreshedCount();
    }
    w.Destroy(mark);
    w.Step(kFrame);
    Stats st = Summarise(us), fr = Summarise(frames);
    state.counters["median_us"] = st.median;
    state.counters["p99_us"] = st.p99;
    state.counters["frame_median_us"] = fr.median;
    state.counters["share_of_frame"] = fr.median > 0 ? st.median / fr.median : 0;
    state.counters["renderers"] = double(w.render().rendererCount());
    // Renderers whose objects moved since the pass before: the ones it re-read.
    state.counters["moved_per_pass"] = us.empty() ? 0 : double(refreshed) / double(us.size());
}
BENCHMARK(BM_CityVisibilityInFrame)
    ->ArgName("cars")
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);

// The frame in two parts: everything but physics (World::Step with the fixed step held
// off), then one physics step run by hand, as the frame would have run it.
void BM_CityFrameSplit(benchmark::State& state) {
    std::string err;
    BigCity* city = City(int(state.range(0)), &err);
    if (!city) {
        state.SkipWithError(err.c_str());
        return;
    }
    World& w = city->world;
    float fixed = w.clock().fixedDeltaTime;
    w.SetFixedDeltaTime(1e9f);
    std::vector<double> rest, physics;
    size_t changed = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        city->Frame();
        auto t1 = std::chrono::steady_clock::now();
        w.physics().Step(fixed);
        auto t2 = std::chrono::steady_clock::now();
        changed += w.physics().changedCount();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
        rest.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        physics.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    w.SetFixedDeltaTime(fixed);
    state.counters["frame_no_physics_us"] = Summarise(rest).median;
    state.counters["physics_step_us"] = Summarise(physics).median;
    // Colliders whose shape a step took again (moved, changed or dynamic), of all of them.
    state.counters["changed_per_step"] =
        physics.empty() ? 0 : double(changed) / double(physics.size());
    state.counters["colliders"] = double(w.physics().colliderCount());
}
BENCHMARK(BM_CityFrameSplit)
    ->ArgName("cars")
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);

// The heap a whole city takes (the allocator's own overhead included), in a process of its
// own: the scene files registered, the city built and run through its warm-up frames.
std::optional<bench::Figures> CityMemory(int64_t cars, std::string* err) {
    double h0 = bench::HeapBytes();
    auto city = std::make_unique<BigCity>(int(cars));
    if (!city->Build(err)) return std::nullopt;
    double bytes = bench::HeapBytes() - h0;
    double objects = double(city->world.objectCount());
    size_t components = 0;
    city->world.ForEachObject([&](SceneObject& o) { components += o.components().size(); });
    return bench::Figures{{"heap_MB", bytes / (1024.0 * 1024.0)},
                          {"objects", objects},
                          {"components", double(components)},
                          {"bytes_per_object", bytes / objects}};
}
const bool kCityMemory = bench::RegisterMeasurement("city", CityMemory);

void BM_CityMemory(benchmark::State& state) {
    bench::ReportChildMeasurement(state, "city", state.range(0));
}
BENCHMARK(BM_CityMemory)
    ->ArgName("cars")
    ->Arg(1000)
    ->Arg(4000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The city's physics on Bullet alone, built from the same colliders where the city stands
// now: each iteration, the frame without physics (traffic moves, the player steers), then
// Bullet places what moved and steps. Only the Bullet part is timed, beside the
// physics_step_us of the split above.
void BM_CityPhysicsOnBullet(benchmark::State& state) {
    std::string err;
    BigCity* city = City(int(state.range(0)), &err);
    if (!city) {
        state.SkipWithError(err.c_str());
        return;
    }
    World& w = city->world;
    bench::BulletMirror bullet(w);
    float fixed = w.clock().fixedDeltaTime;
    w.SetFixedDeltaTime(1e9f);
    std::vector<double> us;
    size_t touching = 0;
    for (auto _ : state) {
        city->Frame();
        auto t0 = std::chrono::steady_clock::now();
        touching += bullet.Step(fixed);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        us.push_back(s * 1e6);
    }
    w.SetFixedDeltaTime(fixed);
    state.counters["bullet_step_us"] = Summarise(us).median;
    state.counters["bullet_objects"] = double(bullet.objectCount());
    state.counters["touching"] = double(touching) / double(us.size());
}
BENCHMARK(BM_CityPhysicsOnBullet)
    ->ArgName("cars")
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);

}  // namespace
}  // namespace kerb
