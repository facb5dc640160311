// Writes the README's tables of figures from one run of kerb_bench, or with --window of
// kerb_bench_window (their JSON output), each figure beside its peer from the same run. Usage:
//   kerb_bench_table [--window] RESULTS.json COMMIT "MACHINE"
// With repetitions the medians are used. A figure whose benchmark did not run reads "-".
#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Looks up figures in the parsed benchmark output. A figure that cannot be found is an empty
// optional, which Div, Ratio and Num pass along until it prints as "-". The lookups need
// "benchmarks" in the document; main checks for it before building one of these.
class Results {
  public:
    explicit Results(json doc) : doc_(std::move(doc)) {}

    // A field of the run named `run` (exactly, or followed by "/..." such as
    // "/manual_time"): its median across repetitions when there were repetitions.
    std::optional<double> Get(const std::string& run, const std::string& field) const {
        // Points into doc_, so no row is copied while the search goes on.
        const json* found = nullptr;
        for (const auto& b : doc_["benchmarks"]) {
            // Google Benchmark adds the aggregate to "name" (such as "_median") but keeps
            // "run_name" the same for all repetitions, so run_name is what rows are matched by.
            std::string name = b.value("run_name", b.value("name", ""));
            // The slash in the prefix keeps sizes apart: "BM_Update/1000" takes
            // "BM_Update/1000/manual_time" but not "BM_Update/10000".
            if (name != run && name.rfind(run + "/", 0) != 0) continue;
            std::string aggregate = b.value("aggregate_name", "");
            // A median row settles the search wherever it stands, even after a plain row has been
            // noted.
            if (aggregate == "median") {
                found = &b;
                break;
            }
            // Without a median the first plain row stands. Mean, standard deviation and other
            // aggregates have a name of their own and are passed over.
            if (aggregate.empty() && !found) found = &b;
        }
        // Counters sit in the same JSON object as the built-in fields, so one lookup serves both.
        // A value that main turned into null is not a number and counts as missing here.
        if (!found || !found->contains(field) || !(*found)[field].is_number()) return {};
        double v = (*found)[field].get<double>();
        // Only the two built-in times follow the benchmark's chosen unit, so only they are
        // converted: 2.5 in a run reported in ms becomes 2500. A counter comes back as stored, in
        // the unit its own name gives.
        if (field == "real_time" || field == "cpu_time") v *= ToMicroseconds(*found);
        return v;
    }
    const json& context() const { return doc_["context"]; }

  private:
    // The factor from a row's time unit to microseconds. A row without a unit is taken as ns, and
    // a unit other than ns, us or ms as seconds.
    static double ToMicroseconds(const json& b) {
        std::string unit = b.value("time_unit", "ns");
        return unit == "ns" ? 1e-3 : unit == "us" ? 1 : unit == "ms" ? 1e3 : 1e6;
    }
    json doc_;
};

// Keeps about three significant digits: 123.4 gives "123", 12.34 gives "12.3", 1.234 gives "1.23".
// The unit is appended as it is, so callers pass its leading space. A missing figure gives "-"
// without a unit.
std::string Num(std::optional<double> v, const char* unit = "") {
    if (!v) return "-";
    double x = *v;
    std::string s = std::abs(x) >= 100  ? fmt::format("{:.0f}", x)
                    : std::abs(x) >= 10 ? fmt::format("{:.1f}", x)
                                        : fmt::format("{:.2f}", x);
    return s + unit;
}
std::string Ratio(std::optional<double> v) {
    return v ? fmt::format("{:.2f}×", *v) : "-";
}
// Empty when either side is missing or the divisor is 0, so that a table cell shows "-" and not an
// infinity. A plain number converts to an optional, which lets callers divide by 1000.0 directly.
std::optional<double> Div(std::optional<double> a, std::optional<double> b) {
    if (!a || !b || *b == 0) return {};
    return *a / *b;
}
// How many times `top`'s figure is `base`'s (growth with size, a load against none).
std::string Times(const Results& r, const std::string& top, const std::string& base,
                  const std::string& field) {
    // Divides the raw figures, not the rounded text: 3.6 ns at the large size over 3 ns at the
    // small one gives "1.20×".
    return Ratio(Div(r.Get(top, field), r.Get(base, field)));
}
// "a / b / c" of one field over several runs.
std::string Row(const Results& r, const std::vector<std::string>& runs, const std::string& field,
                const char* unit, bool ratio = false) {
    // With `ratio` set the unit is ignored. A run that is missing still takes its place as "-", as
    // in "1.20 ns / - / 3.40 ns", so the figures stay in step with the sizes listed in the row's
    // label.
    std::string out;
    for (const auto& run : runs) {
        if (!out.empty()) out += " / ";
        out += ratio ? Ratio(r.Get(run, field)) : Num(r.Get(run, field), unit);
    }
    return out;
}

// One row of the printed table, its fields in the order of the columns. Table::add fills it by
// position, so a field moved here must move there and in main's header and printf too.
struct Line {
    std::string what, target, measured, peer, ratio;
};

// Gathers the rows; the order of the add calls is the order they are printed in.
class Table {
  public:
    void add(std::string what, std::string target, std::string measured, std::string peer,
             std::string ratio) {
        lines.push_back({std::move(what), std::move(target), std::move(measured), std::move(peer),
                         std::move(ratio)});
    }
    std::vector<Line> lines;
};

// Several runs beside their peer in one run: the figures, the peer's, and the ratios.
void AddBesidePeer(Table& t, const Results& r, std::string what, std::string target,
                   const std::vector<std::string>& runs, const std::string& field,
                   const std::string& peerField, const char* unit, const std::string& peer) {
    // Works only for benchmarks that report a `vs_peer` counter: the ratio is read from the run,
    // not worked out from the two figures shown. `peer` is the label put before the peer's
    // figures.
    t.add(std::move(what), std::move(target), Row(r, runs, field, unit),
          peer + ": " + Row(r, runs, peerField, unit), Row(r, runs, "vs_peer", "", true));
}

// The engine's and the game's figures, one core each.
std::vector<Line> GameLines(const Results& r) {
    // The run and counter names below must match what the benchmarks register and set. A name that
    // matches nothing raises no error; its cell just reads "-".
    Table t;
    // Smallest first: the growth row below takes update[2] over update[0].
    const std::vector<std::string> update = {"BM_Update/1000", "BM_Update/10000",
                                             "BM_Update/100000"};
    AddBesidePeer(
        t, r,
        "per updating component per frame, 4 types in random creation order, 1,000 / 10,000 / "
        "100,000",
        "≤ 5 ns at 10,000 and 100,000", update, "ns_per_item", "peer_ns", " ns",
        "virtual call per heap object");
    // The same runs as the row above, read through their second comparison, the floor counters.
    t.add("the same against dense per-type arrays (the floor)", "",
          Row(r, update, "ns_per_item", " ns"),
          "dense arrays: " + Row(r, update, "floor_ns", " ns"),
          Row(r, update, "vs_floor", "", true));
    t.add("growth per component, 1,000 → 100,000", "≤ 1.5×",
          Times(r, update[2], update[0], "ns_per_item"),
          "virtual calls: " + Times(r, update[2], update[0], "peer_ns"), "");
    const std::vector<std::string> idle = {"BM_Idle/off:0", "BM_Idle/off:1", "BM_Idle/off:2"};
    AddBesidePeer(
        t, r, "10,000 updating beside 100,000 idle: no hook / disabled / on switched-off objects",
        "idle ones not visited", idle, "ns_per_item", "peer_ns", " ns",
        "virtual calls over the 10,000");
    const std::vector<std::string> hot = {"BM_MessageConst/components:1",
                                          "BM_MessageString/chars:8", "BM_MessageString/chars:256"};
    AddBesidePeer(t, r, "named message, one hot name: pre-hashed / string of 8 / of 256 characters",
                  "≤ 10 ns pre-hashed, ≤ 30 ns by string", hot, "ns_per_item", "peer_ns", " ns",
                  "unordered_map<string, function>");
    const std::vector<std::string> spread = {"BM_MessageSpread/objects:100",
                                             "BM_MessageSpread/objects:10000"};
    AddBesidePeer(t, r, "named message by string, 16 names spread over 100 / 10,000 objects", "",
                  spread, "ns_per_item", "peer_ns", " ns",
                  "unordered_map<string, function> per object");
    const std::vector<std::string> frame = {"BM_RoutineNextFrame/1000",
                                            "BM_RoutineNextFrame/100000"};
    AddBesidePeer(t, r, "routine resumed after a frame, 1,000 / 100,000", "≤ 10 ns", frame,
                  "ns_per_item", "peer_ns", " ns", "coroutine list");
    const std::vector<std::string> wait = {"BM_RoutineWait/10000", "BM_RoutineWait/100000"};
    AddBesidePeer(t, r, "routine resumed after a timed wait, 10,000 / 100,000", "≤ 10 ns", wait,
                  "ns_per_item", "peer_ns", " ns", "binary heap");
    const std::vector<std::string> invoke = {"BM_InvokeRepeating/10000",
                                             "BM_InvokeRepeating/100000"};
    AddBesidePeer(t, r, "repeating delayed call, 10,000 / 100,000", "≤ 10 ns", invoke,
                  "ns_per_item", "peer_ns", " ns", "binary heap");
    // The same 1,000 routines with and without the sleepers, so the quotient shows what the
    // sleepers alone add; 1.00× would mean nothing.
    const std::string sleepers = "BM_RoutineSleepers/sleeping:100000",
                      alone = "BM_RoutineSleepers/sleeping:0";
    t.add("1,000 routines beside 100,000 sleeping ones, against none", "≤ 1.1×",
          Times(r, sleepers, alone, "ns_per_item"),
          "binary heap: " + Times(r, sleepers, alone, "peer_ns"), "");
    const std::string store = "BM_SqliteStoreSetInt";
    // The checkpoint count is the one the raw SQLite peer keeps for its own file. It goes into the
    // label through a number format, so a missing run needs a number there and gets 0.
    t.add(fmt::format("settings write, SQLite file, committed: median / p99 / worst of 20,000 "
                      "writes across {:.0f} checkpoints",
                      r.Get(store, "checkpoints").value_or(0)),
          "≤ 25 µs median, ≤ 100 µs p99",
          Num(r.Get(store, "median_us"), " µs") + " / " + Num(r.Get(store, "p99_us"), " µs") +
              " / " + Num(r.Get(store, "max_us"), " µs"),
          "raw SQLite, same pragmas: " + Num(r.Get(store, "peer_median_us"), " µs") + " / " +
              Num(r.Get(store, "peer_p99_us"), " µs") + " / " +
              Num(r.Get(store, "peer_max_us"), " µs"),
          Ratio(r.Get(store, "vs_peer")) + " / " + Ratio(r.Get(store, "p99_vs_peer")) + " / " +
              Ratio(r.Get(store, "max_vs_peer")));
    // The engine and Bullet are separate benchmarks here, with no `vs_peer` counter to read, so
    // the ratio divides their real times, both already in microseconds.
    t.add("physics step, 2,000 moving boxes + 500 triggers", "≤ 1 ms",
          Num(r.Get("BM_PhysicsStep/2500", "real_time"), " µs"),
          "Bullet collision world: " + Num(r.Get("BM_PhysicsStepBullet/2500", "real_time"), " µs"),
          Times(r, "BM_PhysicsStep/2500", "BM_PhysicsStepBullet/2500", "real_time"));
    // The 23.1 in the label is 16 times as many colliders, times ln 8000 / ln 500, which is about
    // 1.446.
    t.add(
        "physics step growth, 500 → 8,000 colliders (n log n: 23.1×)", "≤ n log n",
        Times(r, "BM_PhysicsStep/8000", "BM_PhysicsStep/500", "real_time"),
        "Bullet: " + Times(r, "BM_PhysicsStepBullet/8000", "BM_PhysicsStepBullet/500", "real_time"),
        "");
    const std::string car = "BM_PlayerCarSubstep";
    t.add("the player's car on Bullet, one substep (wheels, contacts, integration)", "",
          Num(r.Get(car, "ns_per_substep"), " ns"),
          "Bullet's own vehicle and raycaster: " + Num(r.Get(car, "peer_ns"), " ns"),
          Ratio(r.Get(car, "vs_bullet")));
    const std::string city1 = "BM_CityFrame/cars:1000", city4 = "BM_CityFrame/cars:4000";
    t.add(
        "city frame, 1,000 traffic cars, 1,000 props, 500 money packs, HUD, a mission: median / "
        "p99",
        "≤ 0.25 ms / ≤ 0.5 ms",
        Num(r.Get(city1, "median_us"), " µs") + " / " + Num(r.Get(city1, "p99_us"), " µs"), "", "");
    // The exponent k solves growth = 4^k, as 4,000 cars are 4 times 1,000. A median 4 times as
    // long gives k = 1.00, growth in step with the count; 8 times as long gives 1.50.
    auto g = Div(r.Get(city4, "median_us"), r.Get(city1, "median_us"));
    // Without both medians the "; k" part is left out altogether.
    t.add("the same with 4,000 cars: median / p99; growth as N^k", "k ≤ 1.1",
          Num(r.Get(city4, "median_us"), " µs") + " / " + Num(r.Get(city4, "p99_us"), " µs") +
              (g ? fmt::format("; k = {:.2f}", std::log(*g) / std::log(4.0)) : ""),
          "", "");
    const std::vector<std::string> traffic = {"BM_TrafficLoops/cars:1000",
                                              "BM_TrafficLoops/cars:4000"};
    AddBesidePeer(
        t, r, "traffic alone on loops of 8 waypoint objects, per car and frame, 1,000 / 4,000 cars",
        "", traffic, "ns_per_car", "peer_ns", " ns", "the same loops as fixed points");
    const std::string teardown = "BM_WorldTeardown";
    // The benchmark works out `growth` itself, as the median at 100,000 roots over that at 1,000.
    // The ratio column also stands on the 100,000-root median, since the peer frees that many
    // objects.
    t.add("tearing down a world, per root object with a destroy hook, 1,000 / 100,000 roots", "",
          Num(r.Get(teardown, "ns_per_root_1k"), " ns") + " / " +
              Num(r.Get(teardown, "ns_per_root_100k"), " ns") + "; growth " +
              Ratio(r.Get(teardown, "growth")),
          "freeing plain heap objects: " + Num(r.Get(teardown, "peer_ns"), " ns"),
          Ratio(r.Get(teardown, "vs_peer")));
    const std::string vis = "BM_CityVisibilityInFrame/cars:1000";
    // `share_of_frame` is a fraction, so 0.12 prints as "12%".
    t.add("visibility pass inside the city's frames: median / p99", "",
          Num(r.Get(vis, "median_us"), " µs") + " / " + Num(r.Get(vis, "p99_us"), " µs"),
          fmt::format("{:.0f}% of the frame", 100 * r.Get(vis, "share_of_frame").value_or(0)), "");
    // Named arguments become part of the run name, so the names and their order here must follow
    // the benchmark's ArgNames.
    const std::vector<std::string> wide = {"BM_VisibilityWideScene/renderers:20000/moving:300",
                                           "BM_VisibilityWideScene/renderers:100000/moving:300"};
    AddBesidePeer(
        t, r,
        "visibility pass, 20,000 / 100,000 renderers over 6 km, 300 of them moving, the camera "
        "driving",
        "", wide, "median_us", "peer_median_us", " µs", "every renderer tested from its object");
    const std::string mem = "BM_MemoryPerObject";
    t.add("heap per scene object / per component with a per-frame hook / without", "",
          Num(r.Get(mem, "object_bytes"), " B") + " / " +
              Num(r.Get(mem, "updating_component_bytes"), " B") + " / " +
              Num(r.Get(mem, "component_bytes"), " B"),
          "", "");
    // The benchmark gets this figure as the heap of a world with renderers less that of the same
    // world without, divided by its 100,000 objects.
    t.add("heap per renderer with one material, the render system's share included", "",
          Num(r.Get("BM_MemoryPerRenderer", "renderer_bytes"), " B"), "", "");
    t.add("city heap, 1,000 / 4,000 cars", "4,000 cars < 24 MB",
          Num(r.Get("BM_CityMemory/cars:1000", "heap_MB"), " MB") + " / " +
              Num(r.Get("BM_CityMemory/cars:4000", "heap_MB"), " MB"),
          "", "");
    // Seconds of play per second of run time, worked out in the benchmark from the median run: 9 s
    // played in 2 ms is 4500×.
    auto demo = r.Get("BM_DemoPlay", "x_realtime");
    auto demoMs = r.Get("BM_DemoPlay", "median_ms");
    auto inProcessMs = r.Get("BM_DemoPlay", "in_process_median_ms");
    // `demo` is read only after it is known to be there; the other figures go through Num, which
    // copes with a missing one. The ratio is the whole process over the play alone, so what
    // exceeds 1 is the cost of starting and ending a process.
    t.add("the demo play-through, whole process (median)", "≥ 4,000× real time",
          demo ? fmt::format("{} s of play in {}: {:.0f}×", Num(r.Get("BM_DemoPlay", "game_s")),
                             Num(demoMs, " ms"), *demo)
               : "-",
          "the same play inside a running process: " + Num(inProcessMs, " ms"),
          Ratio(Div(demoMs, inProcessMs)));
    // BM_SceneLoad's cases are Menu, City, Garage, Race.
    const std::vector<std::string> loads = {"BM_SceneLoad/1", "BM_SceneLoad/3", "BM_SceneLoad/2"};
    // The runs are listed as 1, 3, 2 so that the figures follow the label's City / Race / Garage.
    // `ratio` is load time over parse time.
    t.add("loading a scene into the running game (files read before): City / Race / Garage", "",
          Row(r, loads, "load_us", " µs"),
          "parsing the same file: " + Row(r, loads, "parse_us", " µs"),
          Row(r, loads, "ratio", "", true));
    auto versionMs = r.Get("BM_VersionProcess", "median_ms");
    auto trueMs = r.Get("BM_VersionProcess", "true_median_ms");
    t.add("`kerb --version`, whole process (median)", "≤ 3 ms", Num(versionMs, " ms"),
          "/bin/true: " + Num(trueMs, " ms"), Ratio(Div(versionMs, trueMs)));

    return t.lines;
}

std::string Count(std::optional<double> v) {
    return v ? fmt::format("{:.0f}", *v) : "-";
}

// A figure in milliseconds with its frames per second.
std::string Ms(std::optional<double> us) {
    // Takes microseconds: 16700 gives "16.7 ms (60 fps)".
    if (!us) return "-";
    return fmt::format("{} ({:.0f} fps)", Num(*us / 1000, " ms"), 1e6 / *us);
}

// The window's figures: drawing beside the logic frame of the same city in the same run.
std::vector<Line> WindowLines(const Results& r) {
    Table t;
    const std::string drawn = "BM_CityDrawFrame/headlamps:0", lit = "BM_CityDrawFrame/headlamps:1",
                      hud = "BM_CityHudDraw", shown = "BM_CityShownFrame",
                      logic = "BM_CityLogicFrame", startup = "BM_StartupToFirstLogoFrame";
    // The common yardstick of this table: the logic frame's time is both the peer text and the
    // divisor for the drawing rows. The lambda vsLogic refers to it, so it has to be set first.
    auto logicUs = r.Get(logic, "real_time");
    // The benchmark's own `work_ms` counter, shown beside the frame time because that time can
    // include waiting. The leading comma lets it be appended to a figure.
    auto work = [&](const std::string& run) {
        return ", work " + Num(r.Get(run, "work_ms"), " ms");
    };
    auto vsLogic = [&](const std::string& run) {
        return Ratio(Div(r.Get(run, "real_time"), logicUs));
    };
    // Three fixed decimals instead of Num's two, so that a logic frame well below a millisecond
    // keeps its digits.
    const std::string peer = logicUs ? fmt::format("logic frame: {:.3f} ms", *logicUs / 1000) : "-";
    t.add(fmt::format("the city with its traffic drawn (3D pass and swap, waits for the picture): "
                      "{} objects in view, {} draw calls",
                      Count(r.Get(drawn, "objects")), Count(r.Get(drawn, "draw_calls"))),
          "≥ 60 fps", Ms(r.Get(drawn, "real_time")) + work(drawn), peer, vsLogic(drawn));
    t.add(fmt::format("the same with the player's headlamps on ({} draw calls)",
                      Count(r.Get(lit, "draw_calls"))),
          "≥ 60 fps", Ms(r.Get(lit, "real_time")) + work(lit), peer, vsLogic(lit));
    t.add(fmt::format("the city HUD alone ({} draw calls)", Count(r.Get(hud, "draw_calls"))), "",
          Num(Div(r.Get(hud, "real_time"), 1000.0), " ms") + work(hud), peer, vsLogic(hud));
    t.add("a shown frame: one logic frame, the 3D pass, the HUD, the swap", "≤ 16.7 ms",
          Ms(r.Get(shown, "real_time")) + work(shown), peer, vsLogic(shown));
    t.add("start-up to the logo's first drawn frame (window, GL context, shaders, scenes, logo)",
          "< 150 ms", Num(Div(r.Get(startup, "real_time"), 1000.0), " ms"), "", "");
    // `cold` goes straight into the city and `warm` comes after the logo. The row prints warm
    // first, in the order of its label.
    const std::string cold = "BM_FirstHeadlampFrame/after_logo:0",
                      warm = "BM_FirstHeadlampFrame/after_logo:1";
    // Brings the time from microseconds to milliseconds, the unit of `next_frame_ms`, so that the
    // ratios below compare like with like.
    auto firstMs = [&](const std::string& run) { return Div(r.Get(run, "real_time"), 1000.0); };
    t.add("the first frame with the headlamps on, after the logo / straight into the city", "",
          Num(firstMs(warm), " ms") + " / " + Num(firstMs(cold), " ms"),
          "the frame after it: " + Num(r.Get(warm, "next_frame_ms"), " ms") + " / " +
              Num(r.Get(cold, "next_frame_ms"), " ms"),
          Ratio(Div(firstMs(warm), r.Get(warm, "next_frame_ms"))) + " / " +
              Ratio(Div(firstMs(cold), r.Get(cold, "next_frame_ms"))));
    return t.lines;
}

}  // namespace

int main(int argc, char** argv) {
    // The flag counts only as the first argument.
    const bool window = argc > 1 && std::string(argv[1]) == "--window";
    // Shifts the arguments so that the results file, commit and machine are argv[1] to argv[3] in
    // both modes.
    if (window) --argc, ++argv;
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: kerb_bench_table [--window] RESULTS.json COMMIT \"MACHINE\"\n");
        // 2 marks a wrong call, 1 a results file that cannot be read or used.
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "kerb_bench_table: cannot read %s\n", argv[1]);
        return 1;
    }
    // Aggregates of a counter that is 0 in every repetition (its spread) come out as NaN,
    // which is not JSON.
    std::stringstream text;
    text << in.rdbuf();
    // The colon is part of the pattern, so a value after a key is matched, with or without a minus
    // sign: `"x_cv": NaN` becomes `"x_cv": null`.
    static const std::regex notANumber(R"(:\s*-?(NaN|Infinity|inf|nan)\b)");
    // The last argument turns exceptions off: broken JSON gives a discarded value, which the next
    // line tests for.
    json doc = json::parse(std::regex_replace(text.str(), notANumber, ": null"), nullptr, false);
    if (doc.is_discarded() || !doc.contains("benchmarks")) {
        std::fprintf(stderr, "kerb_bench_table: %s is not benchmark JSON output\n", argv[1]);
        return 1;
    }
    Results r(std::move(doc));
    const std::string commit = argv[2], machine = argv[3];
    const std::string date = r.context().value("date", "?");
    // A shared machine's load when the run began: ratios to peers hold better than times.
    std::string load;
    // The tests run from the outside in, each making the next one possible. When one fails, `load`
    // stays empty and the heading reads on without it, since the comma belongs to `load`.
    if (r.context().contains("load_avg") && r.context()["load_avg"].is_array() &&
        !r.context()["load_avg"].empty() && r.context()["load_avg"][0].is_number())
        load = fmt::format(", load average {:.0f}", r.context()["load_avg"][0].get<double>());

    // The two tables read different benchmarks, so a results file given with the wrong mode yields
    // rows of "-", not an error.
    const std::vector<Line> lines = window ? WindowLines(r) : GameLines(r);
    std::printf(
        "Measured at commit %s on %s%s, %s (`scripts/bench.sh --markdown`, %s, "
        "Release, medians of the repetitions):\n\n",
        commit.c_str(), machine.c_str(), load.c_str(), date.c_str(),
        window ? "under Xvfb with Mesa's llvmpipe at 1280x720 on two cores" : "one core");
    std::printf("| what | target | measured | peer, same run | ratio |\n|---|---|---|---|---|\n");
    // The cells go out as they are, without escaping, so a "|" in a label would split its cell in
    // Markdown.
    for (const auto& l : lines)
        std::printf("| %s | %s | %s | %s | %s |\n", l.what.c_str(), l.target.c_str(),
                    l.measured.c_str(), l.peer.c_str(), l.ratio.c_str());
    return 0;
}
