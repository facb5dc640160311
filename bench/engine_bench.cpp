// Per-frame costs of the engine core: every-frame hooks, named messages, delayed calls and
// step routines. Each benchmark times its own work per item (ns_per_item) and, in the same
// process, a calibration loop over the same number of items: a plain sum of a contiguous
// std::vector<float>, one dependent add per item (calib_ns). `ratio` = ns_per_item / calib_ns
// reads the same on any machine. Frame benchmarks also time an empty world's frame
// (empty_frame_ns) so that `marginal_ns` = (frame - empty frame) / items is the cost an item adds.
//
//   kerb_bench --benchmark_filter='^BM_(Update|Idle|Message|Routine|Invoke|Calibration)'
//              --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"

// --- allocation counting ---------------------------------------------------------------
// Replaced for the whole program so that the message benchmarks can show that a call by name
// does not allocate. One relaxed increment per allocation; every benchmark pays it alike.
namespace {
std::atomic<uint64_t> gAllocs{0};
void* CountedAlloc(std::size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* CountedAlignedAlloc(std::size_t n, std::align_val_t a) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    std::size_t al = std::max(static_cast<std::size_t>(a), sizeof(void*));
    void* p = nullptr;
    if (posix_memalign(&p, al, n ? n : 1) != 0) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t n) {
    return CountedAlloc(n);
}
void* operator new[](std::size_t n) {
    return CountedAlloc(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return CountedAlloc(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return CountedAlloc(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) {
    return CountedAlignedAlloc(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return CountedAlignedAlloc(n, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace kerb {
namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.0f / 60.0f;

double NsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

// ns per item of the plain loop: the median of several timed passes over n items.
double CalibrationNs(size_t n) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = float(i % 7) * 0.25f;
    size_t passes = std::max<size_t>(1, 2'000'000 / n);
    std::vector<double> trials;
    for (int t = 0; t < 7; ++t) {
        auto t0 = Clock::now();
        for (size_t p = 0; p < passes; ++p) {
            float acc = 0;
            for (float x : v)
                acc += x;  // one dependent add per item: not vectorised
            benchmark::DoNotOptimize(acc);
        }
        trials.push_back(NsSince(t0) / double(passes * n));
    }
    std::sort(trials.begin(), trials.end());
    return trials[trials.size() / 2];
}

// Frame time of a world with nothing in it, median of several passes.
double EmptyFrameNs() {
    World w;
    for (int i = 0; i < 100; ++i)
        w.Step(kDt);
    std::vector<double> trials;
    for (int t = 0; t < 7; ++t) {
        auto t0 = Clock::now();
        for (int i = 0; i < 2000; ++i)
            w.Step(kDt);
        trials.push_back(NsSince(t0) / 2000);
    }
    std::sort(trials.begin(), trials.end());
    return trials[trials.size() / 2];
}

struct Report {
    benchmark::State& state;
    size_t items;  // per iteration
    Clock::time_point t0 = Clock::now();

    void Finish(bool frame) {
        double ns = NsSince(t0) / double(state.iterations()) / double(items);
        double calib = CalibrationNs(items);
        state.counters["ns_per_item"] = ns;
        state.counters["calib_ns"] = calib;
        state.counters["ratio"] = ns / calib;
        if (frame) {
            double empty = EmptyFrameNs();
            state.counters["empty_frame_ns"] = empty;
            state.counters["marginal_ns"] = std::max(0.0, ns - empty / double(items));
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(items));
    }
};

// Deterministic mix of types, so that the branch predictor sees a real scene's disorder.
struct Lcg {
    uint32_t s = 12345;
    uint32_t Next() { return s = s * 1664525u + 1013904223u; }
};

// --- components --------------------------------------------------------------------------

struct BenchSpin : Component {
    float angle = 0;
    void OnUpdate() override { angle += 1.5f; }
};
struct BenchBlink : Component {
    int frames = 0;
    bool lit = false;
    void OnUpdate() override { lit = (++frames & 16) != 0; }
};
struct BenchFollow : Component {
    float x = 0, target = 10;
    void OnUpdate() override { x += (target - x) * 0.1f; }
};
struct BenchCount : Component {
    double total = 0;
    void OnUpdate() override { total += 0.016; }
};
struct BenchIdle : Component {  // no per-frame hook: data only
    float value = 1;
};

struct BenchReceiver : Component {
    int pings = 0;
    void Ping() { ++pings; }
    void Add(int n) { pings += n; }
    void Tick() { ++pings; }
    void Again() {
        ++pings;
        Invoke("Again", 0);
    }
    Routine EachFrame() {
        for (;;) {
            ++pings;
            co_await NextFrame();
        }
    }
    Routine EachWait(float s) {
        for (;;) {
            ++pings;
            co_await Wait(s);
        }
    }

    KERB_DECLARE(BenchReceiver, KERB_OPS(Ping, Add, Tick, Again, EachFrame, EachWait))
};
struct BenchOther : Component {  // shares the object, has no such operation
    int unused = 0;
};

// Message names of several lengths, as a runtime string would carry them.
std::string NameOfLength(size_t n) {
    std::string s = "Msg";
    while (s.size() < n)
        s += char('a' + s.size() % 26);
    return s.substr(0, n);
}
const std::string& LongName(size_t n) {
    static std::string names[4] = {NameOfLength(8), NameOfLength(16), NameOfLength(32),
                                   NameOfLength(256)};
    for (auto& s : names)
        if (s.size() == n) return s;
    return names[0];
}

}  // namespace

namespace {

void Quiet() {
    Log::SetEcho(false);
    [[maybe_unused]] static const bool described = [] {
        TypeRegistry::Get().Add<BenchReceiver>();
        // The same operation under long names, for messages by string of every length.
        TypeBuilder<BenchReceiver> type(TypeOf<BenchReceiver>());
        for (size_t n : {8, 16, 32, 256})
            type.Op(LongName(n).c_str(), &BenchReceiver::Ping);
        return true;
    }();
}

// --- every-frame hooks -------------------------------------------------------------------

// Adds n updating components of the four types, in a fixed random mix, one per object.
void AddUpdaters(World& w, size_t n, Lcg& rng) {
    for (size_t i = 0; i < n; ++i) {
        SceneObject* o = w.CreateObject("u");
        Component* c = nullptr;
        switch (rng.Next() >> 30) {
            case 0:
                c = o->AddComponent<BenchSpin>();
                break;
            case 1:
                c = o->AddComponent<BenchBlink>();
                break;
            case 2:
                c = o->AddComponent<BenchFollow>();
                break;
            default:
                c = o->AddComponent<BenchCount>();
                break;
        }
        benchmark::DoNotOptimize(c);
    }
}

// Frame cost per updating component, four types mixed.
void BM_Update(benchmark::State& state) {
    Quiet();
    size_t n = size_t(state.range(0));
    World w;
    Lcg rng;
    AddUpdaters(w, n, rng);
    w.Step(kDt);  // start hooks
    Report rep{state, n};
    for (auto _ : state)
        w.Step(kDt);
    rep.Finish(true);
}
BENCHMARK(BM_Update)->Arg(1000)->Arg(10000)->Arg(100000);

// 10,000 updating components beside 100,000 that should cost nothing: of a type without a
// per-frame hook (0), updating ones switched off by SetEnabled(false) (1), updating ones on
// switched-off objects (2). The figure is per updating component: equal to BM_Update/10000
// when the others cost nothing.
void BM_Idle(benchmark::State& state) {
    Quiet();
    constexpr size_t kUpdating = 10000, kIdle = 100000;
    World w;
    std::vector<Component*> idle;
    std::vector<SceneObject*> idleObjects;
    Lcg rng;
    for (size_t i = 0; i < kIdle; ++i) {
        SceneObject* o = w.CreateObject("idle");
        idleObjects.push_back(o);
        if (state.range(0) == 0)
            o->AddComponent<BenchIdle>();
        else
            idle.push_back(o->AddComponent<BenchSpin>());
        if (i % 10 == 0) AddUpdaters(w, 1, rng);  // interleaved with the updating ones
    }
    w.Step(kDt);
    if (state.range(0) == 1)
        for (auto* c : idle)
            c->SetEnabled(false);
    if (state.range(0) == 2)
        for (auto* o : idleObjects)
            o->SetActive(false);
    w.Step(kDt);
    Report rep{state, kUpdating};
    for (auto _ : state)
        w.Step(kDt);
    rep.Finish(true);
}
BENCHMARK(BM_Idle)->ArgName("off")->Arg(0)->Arg(1)->Arg(2);

// --- named messages ----------------------------------------------------------------------

constexpr size_t kCalls = 1000;  // messages per iteration

// A pre-hashed name to the one receiver of an object with `range(0)` components.
void BM_MessageConst(benchmark::State& state) {
    Quiet();
    World w;
    SceneObject* o = w.CreateObject("hub");
    for (int i = 1; i < state.range(0); ++i)
        o->AddComponent<BenchOther>();
    auto* r = o->AddComponent<BenchReceiver>();
    static constexpr Name kPing("Ping");
    uint64_t a0 = gAllocs.load();
    Report rep{state, kCalls};
    for (auto _ : state)
        for (size_t i = 0; i < kCalls; ++i)
            o->SendMessage(kPing);
    uint64_t allocs = gAllocs.load() - a0;
    benchmark::DoNotOptimize(r->pings);
    rep.Finish(false);
    state.counters["allocs_per_call"] = double(allocs) / double(state.iterations() * kCalls);
}
BENCHMARK(BM_MessageConst)->ArgName("components")->Arg(1)->Arg(4);

// The same with an int argument.
void BM_MessageConstArg(benchmark::State& state) {
    Quiet();
    World w;
    SceneObject* o = w.CreateObject("hub");
    auto* r = o->AddComponent<BenchReceiver>();
    static constexpr Name kAdd("Add");
    const Value one(1);
    uint64_t a0 = gAllocs.load();
    Report rep{state, kCalls};
    for (auto _ : state)
        for (size_t i = 0; i < kCalls; ++i)
            o->SendMessage(kAdd, one);
    uint64_t allocs = gAllocs.load() - a0;
    benchmark::DoNotOptimize(r->pings);
    rep.Finish(false);
    state.counters["allocs_per_call"] = double(allocs) / double(state.iterations() * kCalls);
}
BENCHMARK(BM_MessageConstArg);

// A name held in a std::string of `range(0)` characters (hashed at each call).
void BM_MessageString(benchmark::State& state) {
    Quiet();
    World w;
    SceneObject* o = w.CreateObject("hub");
    auto* r = o->AddComponent<BenchReceiver>();
    std::string name = LongName(size_t(state.range(0)));
    benchmark::DoNotOptimize(name.data());
    uint64_t a0 = gAllocs.load();
    Report rep{state, kCalls};
    for (auto _ : state)
        for (size_t i = 0; i < kCalls; ++i)
            o->SendMessage(name);
    uint64_t allocs = gAllocs.load() - a0;
    if (r->pings == 0) state.SkipWithError("the message did not arrive");
    rep.Finish(false);
    state.counters["allocs_per_call"] = double(allocs) / double(state.iterations() * kCalls);
}
BENCHMARK(BM_MessageString)->ArgName("chars")->Arg(8)->Arg(16)->Arg(32)->Arg(256);

// --- delayed calls and routines ----------------------------------------------------------

std::vector<BenchReceiver*> Receivers(World& w, size_t n) {
    std::vector<BenchReceiver*> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(w.CreateObject("r")->AddComponent<BenchReceiver>());
    return out;
}

// Routines that wait one frame: every one resumes every frame.
void BM_RoutineNextFrame(benchmark::State& state) {
    Quiet();
    size_t n = size_t(state.range(0));
    World w;
    for (auto* r : Receivers(w, n))
        r->StartRoutine(r->EachFrame());
    w.Step(kDt);
    w.Step(kDt);
    uint64_t a0 = gAllocs.load();
    Report rep{state, n};
    for (auto _ : state)
        w.Step(kDt);
    uint64_t allocs = gAllocs.load() - a0;
    rep.Finish(true);
    state.counters["allocs_per_item"] = double(allocs) / double(state.iterations() * n);
}
BENCHMARK(BM_RoutineNextFrame)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);

// Routines that wait a time shorter than a frame (through the timer queue): every one
// resumes every frame.
void BM_RoutineWait(benchmark::State& state) {
    Quiet();
    size_t n = size_t(state.range(0));
    World w;
    for (auto* r : Receivers(w, n))
        r->StartRoutine(r->EachWait(0.001f));
    w.Step(kDt);
    w.Step(kDt);
    uint64_t a0 = gAllocs.load();
    Report rep{state, n};
    for (auto _ : state)
        w.Step(kDt);
    uint64_t allocs = gAllocs.load() - a0;
    rep.Finish(true);
    state.counters["allocs_per_item"] = double(allocs) / double(state.iterations() * n);
}
BENCHMARK(BM_RoutineWait)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);

// 1,000 routines resuming every frame beside `range(0)` sleeping ones (an hour's wait): the
// figure is per resumed routine, equal to BM_RoutineWait/1000 when sleepers are not visited.
void BM_RoutineSleepers(benchmark::State& state) {
    Quiet();
    constexpr size_t kAwake = 1000;
    World w;
    auto sleepers = Receivers(w, size_t(state.range(0)));
    for (auto* r : sleepers)
        r->StartRoutine(r->EachWait(3600));
    for (auto* r : Receivers(w, kAwake))
        r->StartRoutine(r->EachWait(0.001f));
    w.Step(kDt);
    w.Step(kDt);
    Report rep{state, kAwake};
    for (auto _ : state)
        w.Step(kDt);
    rep.Finish(true);
}
BENCHMARK(BM_RoutineSleepers)->ArgName("sleeping")->Arg(0)->Arg(100000);

// Repeating delayed calls due every frame.
void BM_InvokeRepeating(benchmark::State& state) {
    Quiet();
    size_t n = size_t(state.range(0));
    World w;
    for (auto* r : Receivers(w, n))
        r->InvokeRepeating("Tick", 0, 0.001f);
    w.Step(kDt);
    w.Step(kDt);
    uint64_t a0 = gAllocs.load();
    Report rep{state, n};
    for (auto _ : state)
        w.Step(kDt);
    uint64_t allocs = gAllocs.load() - a0;
    rep.Finish(true);
    state.counters["allocs_per_item"] = double(allocs) / double(state.iterations() * n);
}
BENCHMARK(BM_InvokeRepeating)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);

// A one-shot delayed call that schedules itself again, each frame.
void BM_InvokeChained(benchmark::State& state) {
    Quiet();
    size_t n = size_t(state.range(0));
    World w;
    for (auto* r : Receivers(w, n))
        r->Invoke("Again", 0);
    w.Step(kDt);
    w.Step(kDt);
    uint64_t a0 = gAllocs.load();
    Report rep{state, n};
    for (auto _ : state)
        w.Step(kDt);
    uint64_t allocs = gAllocs.load() - a0;
    rep.Finish(true);
    state.counters["allocs_per_item"] = double(allocs) / double(state.iterations() * n);
}
BENCHMARK(BM_InvokeChained)->Arg(100)->Arg(10000)->Arg(100000);

// The calibration loop on its own, for the table.
void BM_Calibration(benchmark::State& state) {
    size_t n = size_t(state.range(0));
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = float(i % 7) * 0.25f;
    Report rep{state, n};
    for (auto _ : state) {
        float acc = 0;
        for (float x : v)
            acc += x;
        benchmark::DoNotOptimize(acc);
    }
    rep.Finish(false);
}
BENCHMARK(BM_Calibration)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
}  // namespace kerb
