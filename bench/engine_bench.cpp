// Per-frame costs of the engine core: every-frame hooks, named messages, delayed calls and
// step routines. Each benchmark times its own work per item (ns_per_item) and, in the same
// process and interleaved with it, a peer doing the same work the plain way: a virtual call
// per heap object for the every-frame hooks (and dense per-type arrays as the floor), a
// std::unordered_map<std::string, std::function> per object for messages by name, a binary
// heap of due times for delayed calls and routine waits. `vs_peer` = ns_per_item / peer_ns.
// Frame benchmarks subtract an empty world's frame (empty_frame_ns): ns_per_item is the
// cost an item adds to a frame.
//
//   kerb_bench --benchmark_filter='^BM_(Update|Idle|Message|Routine|Invoke|GetComponent|Memory)'
//              --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/child_process.h"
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

double NsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::nano>(b - a).count();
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
        trials.push_back(NsBetween(t0, Clock::now()) / 2000);
    }
    std::sort(trials.begin(), trials.end());
    return trials[trials.size() / 2];
}

// Times our work and its peer's, interleaved in one loop, so that both see the same machine.
// Ours is the benchmark's own (manual) time.
struct Laps {
    benchmark::State& state;
    size_t items;  // per iteration
    double ours = 0, peer = 0, floor = 0;

    template <class F>
    static double Time(F&& f) {
        auto t0 = Clock::now();
        f();
        return NsBetween(t0, Clock::now());
    }
    template <class F>
    void Ours(F&& f) {
        double ns = Time(f);
        ours += ns;
        state.SetIterationTime(ns * 1e-9);
    }
    template <class F>
    void Peer(F&& f) {
        peer += Time(f);
    }
    template <class F>
    void Floor(F&& f) {
        floor += Time(f);
    }
    // `frame`: subtract an empty world's frame from ours.
    void Finish(bool frame) {
        double n = double(state.iterations()) * double(items);
        if (n <= 0) return;
        double empty = frame ? EmptyFrameNs() : 0;
        double mine = std::max(0.0, ours / double(state.iterations()) - empty) / double(items);
        state.counters["ns_per_item"] = mine;
        if (frame) state.counters["empty_frame_ns"] = empty;
        if (peer > 0) {
            state.counters["peer_ns"] = peer / n;
            state.counters["vs_peer"] = mine / (peer / n);
        }
        if (floor > 0) {
            state.counters["floor_ns"] = floor / n;
            state.counters["vs_floor"] = mine / (floor / n);
        }
        state.SetItemsProcessed(int64_t(n));
    }
};

// --- components and their peers ------------------------------------------------------------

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

// The same four kinds of work the plain way: one heap object each, called through a vtable.
struct PeerBase {
    virtual ~PeerBase() = default;
    virtual void Update() = 0;
};
struct PeerSpin final : PeerBase {
    float angle = 0;
    void Update() override { angle += 1.5f; }
};
struct PeerBlink final : PeerBase {
    int frames = 0;
    bool lit = false;
    void Update() override { lit = (++frames & 16) != 0; }
};
struct PeerFollow final : PeerBase {
    float x = 0, target = 10;
    void Update() override { x += (target - x) * 0.1f; }
};
struct PeerCount final : PeerBase {
    double total = 0;
    void Update() override { total += 0.016; }
};

// The floor: each kind's data in one dense array, walked kind by kind, no calls.
struct DenseUpdaters {
    std::vector<PeerSpin> spin;
    std::vector<PeerBlink> blink;
    std::vector<PeerFollow> follow;
    std::vector<PeerCount> count;
    void Run() {
        for (auto& c : spin)
            c.angle += 1.5f;
        for (auto& c : blink)
            c.lit = (++c.frames & 16) != 0;
        for (auto& c : follow)
            c.x += (c.target - c.x) * 0.1f;
        for (auto& c : count)
            c.total += 0.016;
        benchmark::ClobberMemory();
    }
};

struct VirtualUpdaters {
    std::vector<std::unique_ptr<PeerBase>> items;
    void Run() {
        for (auto& p : items)
            p->Update();
        benchmark::ClobberMemory();
    }
};

// n updating components of the four kinds in random creation order, one per object, in a
// world; the same kinds in the same order as heap objects and as dense arrays.
struct UpdateSet {
    std::unique_ptr<World> world = std::make_unique<World>();
    VirtualUpdaters peer;
    DenseUpdaters dense;

    UpdateSet(size_t n, uint32_t seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> kind(0, 3);
        for (size_t i = 0; i < n; ++i)
            Add(*world, kind(rng));
        world->Step(kDt);  // start hooks
    }
    void Add(World& w, int k) {
        SceneObject* o = w.CreateObject("u");
        switch (k) {
            case 0:
                o->AddComponent<BenchSpin>();
                peer.items.push_back(std::make_unique<PeerSpin>());
                dense.spin.emplace_back();
                break;
            case 1:
                o->AddComponent<BenchBlink>();
                peer.items.push_back(std::make_unique<PeerBlink>());
                dense.blink.emplace_back();
                break;
            case 2:
                o->AddComponent<BenchFollow>();
                peer.items.push_back(std::make_unique<PeerFollow>());
                dense.follow.emplace_back();
                break;
            default:
                o->AddComponent<BenchCount>();
                peer.items.push_back(std::make_unique<PeerCount>());
                dense.count.emplace_back();
                break;
        }
    }
};

// A processor learns a sequence of call targets that repeats every frame when it is short
// (a thousand or so): the sets are stepped in turn so that the sequence it sees repeats only
// every kTargetsSeen components, at every size.
constexpr size_t kTargetsSeen = 20000;

std::vector<std::unique_ptr<UpdateSet>> UpdateSets(size_t n) {
    std::vector<std::unique_ptr<UpdateSet>> sets;
    size_t k = std::max<size_t>(1, kTargetsSeen / n);
    for (size_t i = 0; i < k; ++i)
        sets.push_back(std::make_unique<UpdateSet>(n, uint32_t(1234 + i)));
    return sets;
}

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
// Receives the spread benchmark's names, each its own operation.
struct BenchSpreadReceiver : Component {
    int pings = 0;
    void Ping() { ++pings; }
    KERB_DECLARE(BenchSpreadReceiver)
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
// Names of operations as a game has them: different lengths, shared prefixes.
const std::vector<std::string>& SpreadNames() {
    static const std::vector<std::string> names = [] {
        const char* stems[] = {"OnBtnPause",   "OnBtnContinue", "SetTarget",    "AddMoney",
                               "StartTimer",   "StopTimer",     "ShowPanel",    "HidePanel",
                               "OnTriggered",  "OnMissionEnd",  "PlayHorn",     "ToggleLight",
                               "OnBtnBriefOk", "UpdateStatus",  "ResetCounter", "Unlock"};
        std::vector<std::string> v(std::begin(stems), std::end(stems));
        return v;
    }();
    return names;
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
        // Each spread name its own operation.
        TypeRegistry::Get().Add<BenchSpreadReceiver>();
        TypeBuilder<BenchSpreadReceiver> spread(TypeOf<BenchSpreadReceiver>());
        for (auto& n : SpreadNames())
            spread.Op(n.c_str(), &BenchSpreadReceiver::Ping);
        return true;
    }();
}

// --- every-frame hooks -------------------------------------------------------------------

// Frame cost per updating component, four kinds in random creation order, beside a virtual
// call per heap object (the peer) and dense per-kind arrays (the floor).
void BM_Update(benchmark::State& state) {
    Quiet();
    size_t n = size_t(state.range(0));
    auto sets = UpdateSets(n);
    Laps laps{state, n};
    size_t turn = 0;
    for (auto _ : state) {
        UpdateSet& set = *sets[turn++ % sets.size()];
        laps.Ours([&] { set.world->Step(kDt); });
        laps.Peer([&] { set.peer.Run(); });
        laps.Floor([&] { set.dense.Run(); });
    }
    laps.Finish(true);
    state.counters["sets"] = double(sets.size());
}
BENCHMARK(BM_Update)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime();

// 10,000 updating components beside 100,000 that should cost nothing: of a type without a
// per-frame hook (0), updating ones switched off by SetEnabled(false) (1), updating ones on
// switched-off objects (2). The figure is per updating component: equal to BM_Update/10000
// when the others cost nothing; the peer calls only the 10,000.
void BM_Idle(benchmark::State& state) {
    Quiet();
    constexpr size_t kUpdating = 10000, kIdle = 100000;
    UpdateSet set(0, 99);
    World& w = *set.world;
    std::vector<Component*> idle;
    std::vector<SceneObject*> idleObjects;
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> kind(0, 3);
    for (size_t i = 0; i < kIdle; ++i) {
        SceneObject* o = w.CreateObject("idle");
        idleObjects.push_back(o);
        if (state.range(0) == 0)
            o->AddComponent<BenchIdle>();
        else
            idle.push_back(o->AddComponent<BenchSpin>());
        if (i % 10 == 0) set.Add(w, kind(rng));  // interleaved with the updating ones
    }
    w.Step(kDt);
    if (state.range(0) == 1)
        for (auto* c : idle)
            c->SetEnabled(false);
    if (state.range(0) == 2)
        for (auto* o : idleObjects)
            o->SetActive(false);
    w.Step(kDt);
    Laps laps{state, kUpdating};
    for (auto _ : state) {
        laps.Ours([&] { w.Step(kDt); });
        laps.Peer([&] { set.peer.Run(); });
    }
    laps.Finish(true);
}
BENCHMARK(BM_Idle)->ArgName("off")->Arg(0)->Arg(1)->Arg(2)->UseManualTime();

// --- named messages ----------------------------------------------------------------------

// The peer: an object's operations by name, each a std::function bound to its receiver.
struct PeerObject {
    int pings = 0;
    std::unordered_map<std::string, std::function<void()>> ops;
    std::unordered_map<std::string, std::function<void(int)>> ops1;
};

constexpr size_t kCalls = 1000;  // messages per iteration

// One receiver on an object with `range(0)` components, one hot name: a pre-hashed name
// (Const), the same with an int argument (ConstArg), a name held in a std::string of
// `range(0)` characters, hashed at each call (String). The peer looks the same std::string
// up in its map.
void BM_MessageConst(benchmark::State& state) {
    Quiet();
    World w;
    SceneObject* o = w.CreateObject("hub");
    for (int i = 1; i < state.range(0); ++i)
        o->AddComponent<BenchOther>();
    auto* r = o->AddComponent<BenchReceiver>();
    static constexpr Name kPing("Ping");
    PeerObject peer;
    peer.ops["Ping"] = [&peer] { ++peer.pings; };
    const std::string ping = "Ping";
    uint64_t a0 = gAllocs.load();
    Laps laps{state, kCalls};
    for (auto _ : state) {
        laps.Ours([&] {
            for (size_t i = 0; i < kCalls; ++i)
                o->SendMessage(kPing);
        });
        laps.Peer([&] {
            for (size_t i = 0; i < kCalls; ++i)
                if (auto it = peer.ops.find(ping); it != peer.ops.end()) it->second();
        });
    }
    uint64_t allocs = gAllocs.load() - a0;
    benchmark::DoNotOptimize(r->pings);
    benchmark::DoNotOptimize(peer.pings);
    laps.Finish(false);
    state.counters["allocs_per_call"] = double(allocs) / double(state.iterations() * kCalls);
}
BENCHMARK(BM_MessageConst)->ArgName("components")->Arg(1)->Arg(4)->UseManualTime();

void BM_MessageConstArg(benchmark::State& state) {
    Quiet();
    World w;
    SceneObject* o = w.CreateObject("hub");
    auto* r = o->AddComponent<BenchReceiver>();
    static constexpr Name kAdd("Add");
    const Value one(1);
    PeerObject peer;
    peer.ops1["Add"] = [&peer](int n) { peer.pings += n; };
    const std::string add = "Add";
    uint64_t a0 = gAllocs.load();
    Laps laps{state, kCalls};
    for (auto _ : state) {
        laps.Ours([&] {
            for (size_t i = 0; i < kCalls; ++i)
                o->SendMessage(kAdd, one);
        });
        laps.Peer([&] {
            for (size_t i = 0; i < kCalls; ++i)
                if (auto it = peer.ops1.find(add); it != peer.ops1.end()) it->second(1);
        });
    }
    uint64_t allocs = gAllocs.load() - a0;
    benchmark::DoNotOptimize(r->pings);
    benchmark::DoNotOptimize(peer.pings);
    laps.Finish(false);
    state.counters["allocs_per_call"] = double(allocs) / double(state.iterations() * kCalls);
}
BENCHMARK(BM_MessageConstArg)->UseManualTime();

void BM_MessageString(benchmark::State& state) {
    Quiet();
    World w;
    SceneObject* o = w.CreateObject("hub");
    auto* r = o->AddComponent<BenchReceiver>();
    std::string name = LongName(size_t(state.range(0)));
    benchmark::DoNotOptimize(name.data());
    PeerObject peer;
    peer.ops[name] = [&peer] { ++peer.pings; };
    uint64_t a0 = gAllocs.load();
    Laps laps{state, kCalls};
    for (auto _ : state) {
        laps.Ours([&] {
            for (size_t i = 0; i < kCalls; ++i)
                o->SendMessage(name);
        });
        laps.Peer([&] {
            for (size_t i = 0; i < kCalls; ++i)
                if (auto it = peer.ops.find(name); it != peer.ops.end()) it->second();
        });
    }
    uint64_t allocs = gAllocs.load() - a0;
    if (r->pings == 0) state.SkipWithError("the message did not arrive");
    benchmark::DoNotOptimize(peer.pings);
    laps.Finish(false);
    state.counters["allocs_per_call"] = double(allocs) / double(state.iterations() * kCalls);
}
BENCHMARK(BM_MessageString)->ArgName("chars")->Arg(8)->Arg(16)->Arg(32)->Arg(256)->UseManualTime();

// Messages by name spread over `range(0)` objects and 16 names in a random sequence, each
// object holding its receiver among two components without the operations; the peer holds
// the same names per object in its map.
void BM_MessageSpread(benchmark::State& state) {
    Quiet();
    size_t objects = size_t(state.range(0));
    const auto& names = SpreadNames();
    World w;
    std::vector<SceneObject*> objs;
    std::vector<std::unique_ptr<PeerObject>> peers;
    std::mt19937 rng(5);
    for (size_t i = 0; i < objects; ++i) {
        SceneObject* o = w.CreateObject("o");
        int at = int(rng() % 3);  // where the receiver sits among the three
        for (int k = 0; k < 3; ++k) {
            if (k == at)
                o->AddComponent<BenchSpreadReceiver>();
            else
                o->AddComponent<BenchOther>();
        }
        objs.push_back(o);
        auto p = std::make_unique<PeerObject>();
        for (auto& n : names)
            p->ops[n] = [q = p.get()] { ++q->pings; };
        peers.push_back(std::move(p));
    }
    struct Call {
        uint32_t object, name;
    };
    std::vector<Call> calls(8192);
    for (auto& c : calls)
        c = {uint32_t(rng() % objects), uint32_t(rng() % names.size())};
    uint64_t a0 = gAllocs.load();
    Laps laps{state, calls.size()};
    for (auto _ : state) {
        laps.Ours([&] {
            for (const Call& c : calls)
                objs[c.object]->SendMessage(names[c.name]);
        });
        laps.Peer([&] {
            for (const Call& c : calls) {
                auto& ops = peers[c.object]->ops;
                if (auto it = ops.find(names[c.name]); it != ops.end()) it->second();
            }
        });
    }
    uint64_t allocs = gAllocs.load() - a0;
    laps.Finish(false);
    state.counters["allocs_per_call"] = double(allocs) / double(state.iterations() * calls.size());
}
BENCHMARK(BM_MessageSpread)->ArgName("objects")->Arg(100)->Arg(10000)->UseManualTime();

// --- delayed calls and routines ----------------------------------------------------------

// The peer of the engine's timers: one binary heap of due times (ties in push order) over
// callbacks and coroutine handles, plus a list of handles waiting one frame. Entries pushed
// while a frame runs wait for the next one, as the engine's do.
class PeerTimers {
  public:
    struct Task {
        struct promise_type {
            Task get_return_object() { return {}; }
            std::suspend_never initial_suspend() noexcept { return {}; }
            std::suspend_never final_suspend() noexcept { return {}; }
            void return_void() {}
            void unhandled_exception() { std::terminate(); }
        };
    };
    struct WaitFor {
        PeerTimers& timers;
        double seconds;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { timers.Push(seconds, h, 0); }
        void await_resume() const noexcept {}
    };
    struct NextFrame {
        PeerTimers& timers;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { timers.nextFrame_.push_back(h); }
        void await_resume() const noexcept {}
    };

    // A repeating call of `fn` every `rate` seconds from `delay`.
    void Repeat(double delay, double rate, std::function<void()> fn) {
        calls_.push_back({std::move(fn), rate, true});
        Push(delay, {}, uint32_t(calls_.size()));
    }
    // A one-shot call that schedules itself again with the same delay.
    void Chain(double delay, std::function<void()> fn) {
        calls_.push_back({std::move(fn), delay, false});
        Push(delay, {}, uint32_t(calls_.size()));
    }
    void Frame(double dt) {
        now_ += dt;
        uint64_t limit = seq_;
        if (!nextFrame_.empty()) {
            frameScratch_.swap(nextFrame_);
            for (auto h : frameScratch_)
                h.resume();
            frameScratch_.clear();
        }
        // Entries pushed during this frame wait for the next one, wherever the heap has them.
        while (!heap_.empty() && heap_.top().due <= now_) {
            Entry e = heap_.top();
            heap_.pop();
            if (e.seq >= limit) {
                later_.push_back(e);
                continue;
            }
            if (e.handle) {
                e.handle.resume();
                continue;
            }
            Call& c = calls_[e.call - 1];
            if (c.repeating)
                heap_.push({e.due + std::max(c.rate, 1e-6), seq_++, {}, e.call});
            else
                Push(c.rate, {}, e.call);
            c.fn();
        }
        for (const Entry& e : later_)
            heap_.push(e);
        later_.clear();
    }

  private:
    struct Entry {
        double due;
        uint64_t seq;
        std::coroutine_handle<> handle;
        uint32_t call;  // 1-based index into calls_, 0 for a handle
        bool operator>(const Entry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct Call {
        std::function<void()> fn;
        double rate;  // the period, or the delay of a chained one-shot
        bool repeating;
    };
    void Push(double delay, std::coroutine_handle<> h, uint32_t call) {
        heap_.push({now_ + std::max(0.0, delay), seq_++, h, call});
    }
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap_;
    std::vector<Call> calls_;
    std::vector<Entry> later_;
    std::vector<std::coroutine_handle<>> nextFrame_, frameScratch_;
    double now_ = 0;
    uint64_t seq_ = 0;
};

// The peer's routines: never ending, as the benchmark's are (their frames are not freed).
PeerTimers::Task PeerEachFrame(PeerTimers& t, int& pings) {
    for (;;) {
        ++pings;
        co_await PeerTimers::NextFrame{t};
    }
}
PeerTimers::Task PeerEachWait(PeerTimers& t, int& pings, double s) {
    for (;;) {
        ++pings;
        co_await PeerTimers::WaitFor{t, s};
    }
}

std::vector<BenchReceiver*> Receivers(World& w, size_t n) {
    std::vector<BenchReceiver*> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(w.CreateObject("r")->AddComponent<BenchReceiver>());
    return out;
}

// Runs frames of the world and of its peer in turn; `n` items resume or run each frame.
void TimerFrames(benchmark::State& state, World& w, PeerTimers& peer, size_t n) {
    for (int i = 0; i < 2; ++i) {
        w.Step(kDt);
        peer.Frame(kDt);
    }
    uint64_t a0 = gAllocs.load();
    Laps laps{state, n};
    for (auto _ : state) {
        laps.Ours([&] { w.Step(kDt); });
        laps.Peer([&] { peer.Frame(kDt); });
    }
    uint64_t ours = gAllocs.load() - a0;
    laps.Finish(true);
    // Both sides' allocations count; the peer allocates nothing per frame either.
    state.counters["allocs_per_item"] = double(ours) / double(state.iterations() * n);
}

// Routines that wait one frame: every one resumes every frame.
void BM_RoutineNextFrame(benchmark::State& state) {
    Quiet();
    size_t n = size_t(state.range(0));
    World w;
    for (auto* r : Receivers(w, n))
        r->StartRoutine(r->EachFrame());
    PeerTimers peer;
    int pings = 0;
    for (size_t i = 0; i < n; ++i)
        PeerEachFrame(peer, pings);
    TimerFrames(state, w, peer, n);
}
BENCHMARK(BM_RoutineNextFrame)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime();

// Routines that wait a time shorter than a frame (through the timer queue): every one
// resumes every frame.
void BM_RoutineWait(benchmark::State& state) {
    Quiet();
    size_t n = size_t(state.range(0));
    World w;
    for (auto* r : Receivers(w, n))
        r->StartRoutine(r->EachWait(0.001f));
    PeerTimers peer;
    int pings = 0;
    for (size_t i = 0; i < n; ++i)
        PeerEachWait(peer, pings, 0.001f);
    TimerFrames(state, w, peer, n);
}
BENCHMARK(BM_RoutineWait)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime();

// 1,000 routines resuming every frame beside `range(0)` sleeping ones (an hour's wait): the
// figure is per resumed routine, equal to BM_RoutineWait/1000 when sleepers are not visited.
void BM_RoutineSleepers(benchmark::State& state) {
    Quiet();
    constexpr size_t kAwake = 1000;
    World w;
    PeerTimers peer;
    int pings = 0;
    for (auto* r : Receivers(w, size_t(state.range(0))))
        r->StartRoutine(r->EachWait(3600));
    for (int64_t i = 0; i < state.range(0); ++i)
        PeerEachWait(peer, pings, 3600);
    for (auto* r : Receivers(w, kAwake))
        r->StartRoutine(r->EachWait(0.001f));
    for (size_t i = 0; i < kAwake; ++i)
        PeerEachWait(peer, pings, 0.001f);
    TimerFrames(state, w, peer, kAwake);
}
BENCHMARK(BM_RoutineSleepers)->ArgName("sleeping")->Arg(0)->Arg(100000)->UseManualTime();

// Repeating delayed calls due every frame.
void BM_InvokeRepeating(benchmark::State& state) {
    Quiet();
    size_t n = size_t(state.range(0));
    World w;
    PeerTimers peer;
    std::vector<int> ticks(n);
    for (auto* r : Receivers(w, n))
        r->InvokeRepeating("Tick", 0, 0.001f);
    for (size_t i = 0; i < n; ++i)
        peer.Repeat(0, 0.001, [&t = ticks[i]] { ++t; });
    TimerFrames(state, w, peer, n);
}
BENCHMARK(BM_InvokeRepeating)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime();

// A one-shot delayed call that schedules itself again, each frame.
void BM_InvokeChained(benchmark::State& state) {
    Quiet();
    size_t n = size_t(state.range(0));
    World w;
    PeerTimers peer;
    std::vector<int> ticks(n);
    for (auto* r : Receivers(w, n))
        r->Invoke("Again", 0);
    for (size_t i = 0; i < n; ++i)
        peer.Chain(0, [&t = ticks[i]] { ++t; });
    TimerFrames(state, w, peer, n);
}
BENCHMARK(BM_InvokeChained)->Arg(100)->Arg(10000)->Arg(100000)->UseManualTime();

// --- finding a component by type ----------------------------------------------------------

struct BenchPart : Component {
    float wear = 0;
};
struct BenchWheel : BenchPart {
    float radius = 0.3f;
};
struct BenchAbsent : BenchPart {};

// What GetComponent<T> did before it read the type tables: a dynamic_cast per component.
template <class T>
T* FindByDynamicCast(const SceneObject& o) {
    for (auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

// Lookups on an object of five components, as a driver finding its car or a trigger asking
// the other object's parts do: one near the front, one through its base at the back, one
// absent (every component tested). The peer does the same lookups by dynamic_cast.
void BM_GetComponent(benchmark::State& state) {
    Quiet();
    World w;
    SceneObject* o = w.CreateObject("car");
    o->AddComponent<BenchSpin>();
    o->AddComponent<BenchCount>();
    o->AddComponent<BenchIdle>();
    o->AddComponent<BenchBlink>();
    o->AddComponent<BenchWheel>();
    constexpr size_t kRounds = 1000, kLookups = 3;
    size_t found = 0, peerFound = 0;
    Laps laps{state, kRounds * kLookups};
    for (auto _ : state) {
        laps.Ours([&] {
            for (size_t i = 0; i < kRounds; ++i) {
                benchmark::DoNotOptimize(o);
                found += o->GetComponent<BenchCount>() != nullptr;
                found += o->GetComponent<BenchPart>() != nullptr;
                found += o->GetComponent<BenchAbsent>() != nullptr;
            }
        });
        laps.Peer([&] {
            for (size_t i = 0; i < kRounds; ++i) {
                benchmark::DoNotOptimize(o);
                peerFound += FindByDynamicCast<BenchCount>(*o) != nullptr;
                peerFound += FindByDynamicCast<BenchPart>(*o) != nullptr;
                peerFound += FindByDynamicCast<BenchAbsent>(*o) != nullptr;
            }
        });
    }
    if (found != peerFound) state.SkipWithError("the lookups disagree with dynamic_cast");
    laps.Finish(false);
}
BENCHMARK(BM_GetComponent)->UseManualTime();

// --- memory ----------------------------------------------------------------------------

// The heap a world of 100,000 objects takes (tables' slack included), in a process of its
// own: the objects bare (kind 0), each with a component with an every-frame hook (1), or
// with one without (2).
constexpr size_t kMemoryObjects = 100000;
std::optional<bench::Figures> WorldMemory(int64_t kind, std::string*) {
    Quiet();
    double h0 = bench::HeapBytes();
    auto w = std::make_unique<World>();
    for (size_t i = 0; i < kMemoryObjects; ++i) {
        SceneObject* o = w->CreateObject("o");
        if (kind == 1) o->AddComponent<BenchSpin>();
        if (kind == 2) o->AddComponent<BenchIdle>();
    }
    w->Step(kDt);
    return bench::Figures{{"heap_bytes", bench::HeapBytes() - h0}};
}
const bool kWorldMemory = bench::RegisterMeasurement("world", WorldMemory);

// Bytes a scene object costs, and a component on it: one with an every-frame hook (in a
// per-frame list) and one without.
void BM_MemoryPerObject(benchmark::State& state) {
    auto heap = bench::FigureInChildren(state, "world", "heap_bytes", {0, 1, 2});
    if (!heap) return;
    const auto& h = *heap;
    state.counters["object_bytes"] = h[0] / kMemoryObjects;
    state.counters["updating_component_bytes"] = (h[1] - h[0]) / kMemoryObjects;
    state.counters["component_bytes"] = (h[2] - h[0]) / kMemoryObjects;
}
BENCHMARK(BM_MemoryPerObject)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kerb
