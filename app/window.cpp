#include "app/window.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/fresh_save.h"
#include "app/game.h"
#include "app/runner.h"
#include "app/scene_watch.h"
#include "app/script.h"
#include "app/trace.h"
#include "desktop/desktop_host.h"
#include "desktop/window_io.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace kerb::app {

namespace {

using Clock = std::chrono::steady_clock;

// Logic frames one shown frame may catch up; a longer stall (a dragged window) is dropped
// rather than replayed in a burst.
constexpr int kMaxCatchUpFrames = 5;
// A player started from the desktop's menu sees no stderr: what the save told shows over
// the game this long.
constexpr auto kSaveNoticeTime = std::chrono::seconds(12);

// A save the game cannot play on (another game holds it, it is a folder...): a window that
// closed at once would tell a player started from the desktop's menu nothing.
void ShowUntilClosed(desktop::DesktopHost& host, Game& game) {
    if (game.saveNotices().empty()) return;
    std::string error;
    auto player = desktop::WindowIo::Attach(host, game.world(), {}, &error);
    if (!player) return;
    std::vector<std::string> lines = game.saveNotices();
    lines.push_back("Close the window to quit.");
    player->SetMessages(lines);
    while (host.PollEvents()) {
        host.DrawFrame(game.world());
        SDL_Delay(16);
    }
    host.NotifyClosed();
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

bool ParseWindowSize(const std::string& text, int& width, int& height, std::string& error) {
    auto x = text.find('x');
    auto num = [](std::string_view s, int& out) {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size() && out >= 1 && out <= 16384;
    };
    if (x == std::string::npos || !num(std::string_view(text).substr(0, x), width) ||
        !num(std::string_view(text).substr(x + 1), height)) {
        error = fmt::format("--size: \"{}\" is not WIDTHxHEIGHT (1 to 16384 pixels each)", text);
        return false;
    }
    return true;
}

int RunWindow(const WindowArgs& args) {
    // Read the script first: a malformed one opens nothing.
    Script script;
    if (!args.script.empty()) {
        std::string text;
        if (auto err = ReadScriptFile(args.script, text)) {
            std::fprintf(stderr, "%s: %s\n", args.script.c_str(), err->c_str());
            return 2;
        }
        if (auto err = ParseScript(text, args.script, script)) {
            std::fprintf(stderr, "%s:%d: %s\n", args.script.c_str(), err->line,
                         err->message.c_str());
            return 2;
        }
    }

    desktop::WindowOptions wo;
    wo.width = args.width;
    wo.height = args.height;
    wo.fullscreen = args.fullscreen;
    std::string error;
    auto host = desktop::DesktopHost::Open(wo, &error);
    if (!host) {
        std::fprintf(stderr, "kerb window: %s\n", error.c_str());
        return 2;
    }

    GameOptions opt = ToGameOptions(args.play);
    opt.shapeFaultsDrawnPlain = true;
    // A script plays on a save of its own unless one is named, as `kerb play` does.
    std::unique_ptr<FreshSave> fresh;
    if (!args.script.empty() && !args.play.memory && args.play.save.empty()) {
        fresh = std::make_unique<FreshSave>();
        if (fresh->path().empty()) {
            std::fprintf(stderr, "kerb: cannot make a save for this run: %s\n",
                         fresh->error().c_str());
            return 2;
        }
        opt.savePath = fresh->path();
        opt.runOwnSave = true;
    }
    Log::SetEcho(args.play.trace.empty());
    Game game(opt);
    // Scenes or a save unusable is 1; 2 is for a refused command line (no such --start scene).
    if (!game.Setup()) {
        if (args.script.empty() && args.frames < 0) ShowUntilClosed(*host, game);
        return 1;
    }
    std::unique_ptr<Trace> trace;
    if (!args.play.trace.empty())
        trace = std::make_unique<Trace>(game.world(), stdout, args.play.trace);
    const std::string start = args.play.start.empty() ? kFirstScene : args.play.start;
    if (!game.Start(start)) return game.world().scenes().Has(start) ? 1 : 2;
    World& world = game.world();

    desktop::WindowIoOptions io;
    io.recordPath = args.record;
    io.recordHeader = fmt::format(
        "# Recorded by kerb window. Replay: kerb play FILE --memory --start {} --seed {} --ads "
        "{}\n",
        args.play.start.empty() ? kFirstScene : args.play.start, args.play.seed, args.play.ads);
    auto player = desktop::WindowIo::Attach(*host, world, io, &error);
    if (!player) {
        std::fprintf(stderr, "kerb window: %s\n", error.c_str());
        return 2;
    }
    std::unique_ptr<SceneWatch> watch;
    if (args.watch) {
        watch = std::make_unique<SceneWatch>(world, game.scenesDir());
        host->AddEventHook([&](const SDL_Event& e) {
            if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == desktop::kReloadKey &&
                !e.key.repeat && !watch->ReloadActive(world))
                Log::Warning("Reload: the scene's file has errors; fix and save it first");
        });
    }
    // A scene whose file has faults builds nothing: the faults are shown over the scene the
    // player is still in (one that failed once its old scene was gone is loaded again).
    std::string lastScene = world.activeSceneName();
    uint64_t loadFaults = world.sceneLoadFaults();
    bool toldLoadFault = false;
    auto afterStep = [&] {
        const std::string& now = world.activeSceneName();
        if (world.sceneLoadFaults() != loadFaults && !lastScene.empty()) {
            loadFaults = world.sceneLoadFaults();
            const bool gone = now.empty();
            std::vector<std::string> shown = {
                gone ? fmt::format("A scene could not load, so {} is back. Its faults:", lastScene)
                     : fmt::format("A scene could not load, so {} goes on. Its faults:",
                                   lastScene)};
            const auto& lines = Log::Lines();
            for (auto it = lines.rbegin(); it != lines.rend(); ++it)
                if (it->level == LogLevel::Error) {
                    for (size_t at = 0; at < it->text.size();) {
                        size_t end = std::min(it->text.find('\n', at), it->text.size());
                        if (end > at) shown.push_back(it->text.substr(at, end - at));
                        at = end + 1;
                    }
                    break;
                }
            player->SetMessages(std::move(shown));
            toldLoadFault = true;
            if (gone) {
                world.LoadSceneNow(lastScene);
                loadFaults = world.sceneLoadFaults();
            }
        } else if (toldLoadFault && now != lastScene) {
            player->SetMessages({});
            toldLoadFault = false;
        }
        lastScene = world.activeSceneName();
    };
    // The game asks the device to open its links (rate, more games, social pages); on a
    // desktop that is the browser. A link that cannot be opened is said in the log.
    size_t linksOpened = world.platform().openedLinks().size();
    auto openLinks = [&] {
        const auto& links = world.platform().openedLinks();
        for (; linksOpened < links.size(); ++linksOpened)
            if (SDL_OpenURL(links[linksOpened].c_str()) != 0)
                Log::Warning(fmt::format("Link {} could not be opened: {}", links[linksOpened],
                                         SDL_GetError()));
    };
    auto step = [&] {
        player->BeforeFrame();
        world.Step(kFrameSeconds);
        player->AfterFrame();
        afterStep();
        openLinks();
    };

    bool open = true;
    auto draw = [&](const std::string& shot, std::string* err) {
        open = host->PollEvents() && open;
        return host->DrawFrame(world, shot, err);
    };

    int rc = 0;
    if (!args.script.empty()) {
        RunnerHooks hooks;
        hooks.setAdsMode = [&game](const std::string& m) { return game.SetAdsMode(m); };
        hooks.afterFrame = [&] {
            afterStep();
            openLinks();
            draw({}, nullptr);
        };
        hooks.shot = [&](const std::string& path, std::string& err) { return draw(path, &err); };
        Runner runner(world, script, stderr, hooks);
        rc = runner.Run();
    } else if (args.frames >= 0) {
        // A fixed number of frames, each stepped once and drawn: the same picture every run.
        const int64_t noticeFrames =
            std::chrono::duration_cast<std::chrono::seconds>(kSaveNoticeTime).count() * 60;
        player->SetMessages(game.saveNotices());
        for (int64_t i = 0; i < args.frames && open; ++i) {
            if (i == noticeFrames) player->SetMessages({});
            step();
            if (i + 1 < args.frames || args.screenshot.empty()) draw({}, nullptr);
        }
    } else {
        double pending = 0;
        auto last = Clock::now();
        size_t noticesShown = 0;
        Clock::time_point noticesUntil{};
        while (open && !world.platform().quitRequested()) {
            open = host->PollEvents();
            auto now = Clock::now();
            if (game.saveNotices().size() != noticesShown) {
                noticesShown = game.saveNotices().size();
                player->SetMessages(game.saveNotices());
                noticesUntil = now + kSaveNoticeTime;
            } else if (noticesUntil != Clock::time_point{} && now >= noticesUntil) {
                noticesUntil = {};
                player->SetMessages(watch ? watch->messages() : std::vector<std::string>{});
            }
            if (watch && watch->Poll(world)) player->SetMessages(watch->messages());
            pending += std::chrono::duration<double>(now - last).count();
            last = now;
            int steps = 0;
            auto logicStart = Clock::now();
            while (pending >= kFrameSeconds && steps < kMaxCatchUpFrames) {
                step();
                pending -= kFrameSeconds;
                ++steps;
            }
            if (steps == kMaxCatchUpFrames) pending = 0;
            if (steps) host->SetLogicTime(Ms(Clock::now() - logicStart));
            if (host->hidden()) {
                SDL_Delay(16);  // minimised: the logic goes on, nothing is drawn
                continue;
            }
            host->DrawFrame(world);
        }
    }
    if (!args.screenshot.empty()) {
        std::string err;
        if (!host->DrawFrame(world, args.screenshot, &err)) {
            std::fprintf(stderr, "kerb window: %s\n", err.c_str());
            rc = rc ? rc : 2;
        }
    }
    host->NotifyClosed();
    if (trace) trace->Flush();
    return rc;
}

}  // namespace kerb::app
