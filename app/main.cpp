// kerb: the city car game, headless; built a second time with the window in process as
// kerb-window, which `kerb window` runs.
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>

#include "app/fresh_save.h"
#include "app/game.h"
#include "app/game_types.h"
#include "app/monkey.h"
#include "app/play_options.h"
#include "app/runner.h"
#include "app/script.h"
#include "app/trace.h"
#include "app/window.h"
#include "app/window_program.h"
#include "engine/core/log.h"
#include "engine/core/type_registry.h"
#include "engine/scene/scene_loader.h"
#include "kerb_version.h"

namespace fs = std::filesystem;
using namespace kerb;

namespace {

volatile std::sig_atomic_t gStop = 0;

void OnStopSignal(int) {
    gStop = 1;
}

// Ctrl-C or a polite kill ends the run between frames, so the save is closed properly and
// a run's own save is removed; a second signal ends the process at once.
void CatchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int Play(const std::string& scriptArg, const app::PlayOptions& args) {
    app::GameOptions opt = app::ToGameOptions(args);
    std::string scenesDir = args.scenes.empty() ? app::FindScenesDir() : args.scenes;
    std::string scriptPath = scriptArg;
    bool demo = scriptPath.empty();
    // The demo lives in the scenes folder: a wrong --scenes is named as such, not as a script.
    if (demo && !app::ScenesFolderExists(scenesDir)) return 1;
    if (demo) scriptPath = (fs::path(scenesDir) / "demo.kerb").string();
    if (demo && args.ads != "ready") {
        std::fprintf(stderr,
                     "kerb: the demo watches videos and needs --ads ready; play a script of "
                     "your own to try --ads %s\n",
                     args.ads.c_str());
        return 2;
    }

    // Parse first: a malformed script runs nothing.
    std::string text;
    if (auto err = app::ReadScriptFile(scriptPath, text)) {
        std::fprintf(stderr, "%s: %s\n", scriptPath.c_str(), err->c_str());
        return 2;
    }
    app::Script script;
    if (auto err = app::ParseScript(text, scriptPath, script)) {
        std::fprintf(stderr, "%s:%d: %s\n", scriptPath.c_str(), err->line, err->message.c_str());
        return 2;
    }

    // A script (the demo too) plays on a fresh save of its own unless one is named: a
    // scripted run must neither depend on nor change the player's save.
    std::unique_ptr<app::FreshSave> fresh;
    if (!args.memory && args.save.empty()) {
        fresh = std::make_unique<app::FreshSave>();
        if (fresh->path().empty()) {
            std::fprintf(stderr, "kerb: cannot make a save for this run: %s\n",
                         fresh->error().c_str());
            return 1;
        }
        opt.savePath = fresh->path();
        opt.runOwnSave = true;
    }
    CatchStopSignals();
    int rc;
    {
        Log::SetEcho(false);
        app::Game game(opt);
        if (!game.Setup()) return 1;
        std::unique_ptr<app::Trace> trace;
        if (!args.trace.empty() || demo)
            trace = std::make_unique<app::Trace>(game.world(), stdout,
                                                 args.trace.empty() ? "all" : args.trace);
        else
            Log::SetEcho(true);
        if (!game.Start(args.start.empty() ? app::kFirstScene : args.start)) return 1;
        app::RunnerHooks hooks;
        hooks.setAdsMode = [&game](const std::string& m) { return game.SetAdsMode(m); };
        hooks.stopRequested = [] { return gStop != 0; };
        if (trace)
            hooks.onCommand = [&trace](const app::Command& c) {
                trace->OnEvent("script", fmt::format("{}: {}", c.line, c.text));
            };
        app::Runner runner(game.world(), script, stderr, hooks);
        rc = runner.Run();
        // A run through a scene that failed to load has not passed, whatever its script
        // expected after.
        if (game.world().sceneLoadFaults() > 0 && rc == 0) {
            std::fprintf(stderr, "%s: a scene failed to load during the run (its faults above)\n",
                         scriptPath.c_str());
            rc = 1;
        }
        const char* outcome = rc == 0                      ? "passed"
                              : rc == app::kRunInterrupted ? "interrupted"
                                                           : "FAILED";
        if (trace) trace->Flush();
        std::string hash =
            trace ? fmt::format(", trace hash {:016x}", trace->hash()) : std::string();
        std::printf("%s: %s after %llu frames (%.1f s of play)%s\n", scriptPath.c_str(), outcome,
                    (unsigned long long)runner.framesRun(), runner.framesRun() * app::kFrameSeconds,
                    hash.c_str());
        std::fflush(stdout);
        trace.reset();
        // Progress that could not be saved is a failed run, whatever the script said.
        if (!game.FinishSave() && rc == 0) rc = app::kExitNotSaved;
    }
    return rc;
}

int ListScenes(const std::string& dir) {
    World world;
    Log::SetEcho(false);
    SceneLoadResult errors;
    std::string folder = dir.empty() ? app::FindScenesDir() : dir;
    auto names = SceneLoader::RegisterFolder(world, folder, &errors);
    if (!errors.ok()) {
        std::fputs(errors.Summary().c_str(), stderr);
        return 1;
    }
    for (auto& n : names)
        std::printf("%s\n", n.c_str());
    return 0;
}

int Check(std::vector<std::string> files, const std::string& dir) {
    std::string folder = dir.empty() ? app::FindScenesDir() : dir;
    size_t errors = 0, warnings = 0;
    // Each file is checked with the game's asset table, so a fault of the table would be told
    // once per file: it is told once.
    std::set<std::string> told;
    if (files.empty()) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            std::fprintf(stderr, "%s: no such folder of scene files\n", folder.c_str());
            return 1;
        }
        // The prefabs too, used or not yet: a new one is checked before a scene places it.
        for (auto& e : fs::recursive_directory_iterator(folder, ec))
            if (e.path().extension() == ".json") files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        // What only the folder as a whole shows: two files declaring one scene.
        World world;
        SceneLoadResult folderFaults;
        SceneLoader::RegisterFolder(world, folder, &folderFaults);
        for (auto& e : folderFaults.errors)
            if (told.insert(e.ToString()).second) {
                std::printf("%s\n", e.ToString().c_str());
                ++errors;
            }
    }
    for (auto& f : files) {
        // A copy outside the scenes folder is checked against the game's own asset table.
        auto r = SceneLoader::Check(f, folder);
        for (auto& e : r.errors)
            if (told.insert(e.ToString()).second) {
                std::printf("%s\n", e.ToString().c_str());
                ++errors;
            }
        for (auto w : r.warnings) {
            w.message = "warning: " + w.message;
            if (told.insert(w.ToString()).second) {
                std::printf("%s\n", w.ToString().c_str());
                ++warnings;
            }
        }
    }
    std::printf("%zu file%s checked, %zu error%s", files.size(), files.size() == 1 ? "" : "s",
                errors, errors == 1 ? "" : "s");
    if (warnings) std::printf(", %zu warning%s", warnings, warnings == 1 ? "" : "s");
    std::printf("\n");
    return errors || files.empty() ? 1 : 0;
}

// What a designer may write in a field: "list of material", "component Missions",
// "list of records (name, price)".
std::string FieldKindText(const FieldInfo& f, ValueKind kind) {
    switch (kind) {
        case ValueKind::Component:
            return f.targetType.empty() ? "component" : "component " + f.targetType;
        case ValueKind::Asset:
            return std::string("asset ") + ToString(f.assetKind);
        case ValueKind::List:
            if (f.record) {
                std::string members;
                for (const FieldInfo& m : *f.record)
                    members += (members.empty() ? "" : ", ") + m.name;
                return "list of records (" + members + ")";
            }
            return f.elementKind == ValueKind::None || f.elementKind == ValueKind::List
                       ? "list"
                       : "list of " + FieldKindText(f, f.elementKind);
        default:
            return ToString(kind);
    }
}

int Types(const std::string& only) {
    if (!only.empty() && !TypeRegistry::Get().Find(only)) {
        std::fprintf(stderr, "kerb: no component type \"%s\" (kerb types lists them)\n",
                     only.c_str());
        return 2;
    }
    for (auto* t : TypeRegistry::Get().All()) {
        if (!only.empty() && t->name() != only) continue;
        std::printf("%s%s%s\n", t->name().c_str(), t->base() ? " : " : "",
                    t->base() ? t->base()->name().c_str() : "");
        for (auto* f : t->AllFields())
            std::printf("  %s %-24s %s\n", f->IsState() ? "state" : "field", f->name.c_str(),
                        f->isEvent ? "bindings" : FieldKindText(*f, f->kind).c_str());
        for (auto* op : t->AllOps()) {
            std::string forms;
            if (op->call0 || op->returnsRoutine0) forms += "()";
            if (op->call1 || op->returnsRoutine1)
                forms += std::string(forms.empty() ? "" : " ") + "(" + ToString(op->argKind) + ")";
            std::printf("  op    %-24s %s%s\n", op->name.c_str(), forms.c_str(),
                        op->returnsRoutine0 || op->returnsRoutine1 ? " routine" : "");
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kVersion = "kerb " KERB_VERSION " (commit " KERB_COMMIT ")";
    // Answered before the command line is even built: its parser is a tenth of the start-up.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::puts(kVersion);
        return 0;
    }
    CLI::App cli{"kerb: a 3D city car game, played headless on its own engine layer", "kerb"};
    cli.set_version_flag("--version", kVersion);
    cli.require_subcommand(0, 1);
    std::string scenesDir;
    app::AddScenesOption(cli, scenesDir);

    app::PlayOptions play;
    std::string script;
    auto* p = cli.add_subcommand("play", "play the game headless: the demo, or a scenario script");
    p->add_option("script", script, "scenario script (default: the demo, scenes/demo.kerb)");
    app::AddPlayOptions(*p, play);
    p->get_option("--save")->description(
        "play on this save file (SQLite; default: a fresh save of this run, removed when it "
        "ends)");

    app::PlayOptions monkeyPlay;
    app::MonkeyOptions monkey;
    auto* m = cli.add_subcommand(
        "monkey",
        "play headless as a careless random player, checking the game after every step; on a "
        "break, print the seed and the step and write a script that kerb play replays");
    app::AddPlayOptions(*m, monkeyPlay);
    m->get_option("--save")->description("play on this save file (default: a save in memory)");
    m->get_option("--memory")->description("keep the save in memory only (the default)");
    m->add_option("--minutes", monkey.minutes, "minutes of play, not of the clock (default 1)")
        ->check(CLI::Range(0.0, 100000.0));
    m->add_option("--out", monkey.out,
                  "where the reproducer script goes (default: monkey-SEED.kerb here)");
    bool quiet = false;
    m->add_flag("--quiet", quiet, "no progress line for every minute of play");

    app::WindowArgs win;
    std::string winSize = "1280x720";
    auto* w = cli.add_subcommand(
        "window",
        "play the game in a window (keys: see README; F1 shows them); F3 shows frame times");
    app::AddPlayOptions(*w, win.play);
    w->add_option("--size", winSize, "window size in pixels, WIDTHxHEIGHT (default 1280x720)");
    w->add_flag("--fullscreen", win.fullscreen, "fill the screen");
    w->add_option("--script", win.script,
                  "play a scenario script in the window, each frame drawn; ends with it");
    w->add_option("--screenshot", win.screenshot, "write the last frame's picture as a PNG");
    w->add_option("--frames", win.frames, "stop after N frames of 1/60 s")
        ->check(CLI::Range(int64_t(0), int64_t(10000000)));
    w->add_flag("--watch", win.watch,
                "reload scene files saved while the window runs (F5: the current scene now); "
                "their errors are shown in the window");
    w->add_option("--record", win.record,
                  "write what the player does as a scenario script (replay with kerb play)");

    auto* s = cli.add_subcommand("scenes", "list the scenes");
    std::vector<std::string> files;
    auto* c = cli.add_subcommand(
        "check", "check scene files; prints FILE:LINE: OBJECT: FIELD: message for each error");
    c->add_option("files", files,
                  "scene or prefab files (default: every one in the scenes folder, --scenes DIR "
                  "or the game's own, and that no two declare one scene)");
    std::string typeName;
    auto* t =
        cli.add_subcommand("types", "list the component types with their fields and operations");
    t->add_option("type", typeName, "only this type");

    try {
        cli.parse(app::CommandLineArgs(argc, argv));
    } catch (const CLI::ParseError& e) {
        // --help and --version end well; a refused command line is a usage error.
        return cli.exit(e) == 0 ? 0 : 2;
    }
#ifndef KERB_WINDOW_IN_PROCESS
    if (*w) return app::ExecWindowProgram(argv);
#endif
    // Only now: --version and --help answer before any real work.
    kerb::app::RegisterGameTypes(kerb::TypeRegistry::Get());
    play.scenes = scenesDir;
    if (*p) return Play(script, play);
    if (*m) {
        // The save stays in memory unless one is named: a careless player must not touch
        // the player's own save by default.
        monkey.seed = monkeyPlay.seed;
        monkey.progress = !quiet;
        monkey.start = monkeyPlay.start;
        monkey.save = monkeyPlay.save;
        monkey.trace = monkeyPlay.trace;
        monkey.ads = monkeyPlay.ads;
        monkey.scenes = scenesDir;
        return app::RunMonkey(monkey, stdout, stderr);
    }
#ifdef KERB_WINDOW_IN_PROCESS
    if (*w) {
        std::string err;
        if (!app::ParseWindowSize(winSize, win.width, win.height, err)) {
            std::fprintf(stderr, "kerb window: %s\n", err.c_str());
            return 2;
        }
        win.play.scenes = scenesDir;
        return app::RunWindow(win);
    }
#endif
    if (*s) return ListScenes(scenesDir);
    if (*c) return Check(files, scenesDir);
    if (*t) return Types(typeName);
    std::fputs(cli.help().c_str(), stdout);
    return 0;
}
