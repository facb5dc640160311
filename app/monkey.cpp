#include "app/monkey.h"

// [SECTION] choices: what a person could do right now, as script lines
// [SECTION] the run: steps, checks, the reproducer

#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "app/game.h"
#include "app/invariants.h"
#include "app/runner.h"
#include "app/script.h"
#include "app/trace.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/script_words.h"
#include "engine/physics/collider.h"
#include "engine/ui/widgets.h"

namespace kerb::app {

namespace {

// How long nothing may lead on before the player stops playing at random and tries every
// action in turn: steps with time standing still, and steps in one scene. A careless player
// leaves a pause within a few dozen steps and a scene within a few hundred. When trying
// everything (twice over, as an action may open what the next one needs) leads on neither,
// the state is a dead end.
constexpr int kPausedSteps = 100;
constexpr int kSceneSteps = 3000;
constexpr int kSearchRounds = 2;

// The player's own dice, apart from the game's random numbers.
class Dice {
  public:
    // The seed is mixed first: neighbouring seeds would otherwise play the same sequence
    // one step apart.
    explicit Dice(uint64_t seed) : state_(Mix(seed ^ 0x6A09E667F3BCC909ull)) {}
    uint64_t Next() { return Mix(state_ += 0x9E3779B97F4A7C15ull); }  // splitmix64
    int Below(int n) { return n <= 0 ? 0 : int(Next() % uint64_t(n)); }
    template <class T>
    const T& Pick(const std::vector<T>& v) {
        return v[size_t(Below(int(v.size())))];
    }

  private:
    static uint64_t Mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t state_;
};

bool Parses(const std::string& line) {
    Script s;
    return !ParseScript(line, "probe", s).has_value();
}

// ---------------------------------------------------------------------------------------
// [SECTION] choices
// ---------------------------------------------------------------------------------------

struct Choices {
    std::vector<std::string> clicks, toggles, places, drags;
    bool player = false;
};

// The path that the script runner resolves back to this very object, or empty.
std::string PathOf(const Runner& runner, const SceneObject& o) {
    std::string p = o.Path();
    return runner.Resolve(p) == &o ? p : std::string();
}

Choices Gather(World& world, const Runner& runner, bool withDrags) {
    Choices c;
    SceneObject* player = world.FindWithTag("Player");
    c.player = player != nullptr;
    world.ForEachObject([&](SceneObject& o) {
        if (!o.ActiveInHierarchy()) return;
        for (auto* b : o.GetComponents<Button>())
            if (b->interactable && b->IsActiveAndEnabled())
                if (auto p = PathOf(runner, o); !p.empty())
                    c.clicks.push_back("click " + QuoteScriptWord(p));
        for (auto* t : o.GetComponents<Toggle>()) {
            if (!t->interactable || !t->IsActiveAndEnabled()) continue;
            ToggleGroup* g = t->group.get();
            // A tap on a grouped toggle that may not be switched off only switches it on.
            if (g && !g->allowSwitchOff && t->isOn()) continue;
            if (auto p = PathOf(runner, o); !p.empty())
                c.toggles.push_back("toggle " + QuoteScriptWord(p) + (t->isOn() ? " off" : " on"));
        }
        if (player) {
            // Driving to a trigger, in one go: what a careful drive there would do.
            bool isPlayers = false;
            for (const SceneObject* up = &o; up; up = up->parent())
                if (up == player) isPlayers = true;
            if (!isPlayers)
                for (auto* col : o.GetComponents<Collider>())
                    if (col->isTrigger && col->IsActiveAndEnabled())
                        if (auto p = PathOf(runner, o); !p.empty()) {
                            c.places.push_back("place #Player at " + QuoteScriptWord(p));
                            break;
                        }
        }
        if (withDrags && o.GetComponent<EventTrigger>())
            if (auto p = PathOf(runner, o); !p.empty()) c.drags.push_back(QuoteScriptWord(p));
    });
    if (withDrags) c.drags.push_back("screen");
    return c;
}

class Player {
  public:
    explicit Player(uint64_t seed)
        : dice_(seed),
          hold_(Parses("hold Up 1")),
          axis_(Parses("axis Vertical 1")),
          drag_(Parses("drag screen 10 10 0.5")) {}

    // Every action but waiting, in a fixed order: what a player looking for the way on
    // tries one after the other.
    static std::vector<std::string> Everything(const Choices& c) {
        std::vector<std::string> all = c.clicks;
        all.insert(all.end(), c.toggles.begin(), c.toggles.end());
        all.push_back("key Escape");
        all.insert(all.end(), c.places.begin(), c.places.end());
        return all;
    }
    size_t Count(World& world, const Runner& runner) const {
        return Everything(Gather(world, runner, false)).size();
    }
    // The n-th action of that list, then a second of play.
    std::vector<std::string> Try(World& world, const Runner& runner, size_t n) {
        std::vector<std::string> all = Everything(Gather(world, runner, false));
        return {all[n % all.size()], "frames 60"};
    }

    // One step: an action and the frames a person takes before the next one.
    std::vector<std::string> Next(World& world, const Runner& runner) {
        Choices c = Gather(world, runner, drag_);
        enum class Act { Click, Toggle, Key, Place, Wait, Axis, Hold, Drag };
        struct Kind {
            int weight;
            Act act;
        };
        // Mostly the buttons on screen, as a player would tap them.
        std::vector<Kind> kinds;
        if (!c.clicks.empty()) kinds.push_back({40, Act::Click});
        if (!c.toggles.empty()) kinds.push_back({8, Act::Toggle});
        kinds.push_back({5, Act::Key});
        if (!c.places.empty()) kinds.push_back({12, Act::Place});
        kinds.push_back({15, Act::Wait});
        if (c.player && axis_) kinds.push_back({8, Act::Axis});
        if (c.player && hold_) kinds.push_back({6, Act::Hold});
        if (drag_) kinds.push_back({4, Act::Drag});
        int total = 0;
        for (auto& k : kinds)
            total += k.weight;
        int roll = dice_.Below(total);
        Act act = kinds.back().act;
        for (auto& k : kinds) {
            if (roll < k.weight) {
                act = k.act;
                break;
            }
            roll -= k.weight;
        }
        static const std::vector<std::string> kWaits = {"0.2", "0.5", "1", "2", "5"};
        static const std::vector<std::string> kAxes = {"-1", "-0.5", "0", "0.5", "1"};
        static const std::vector<std::string> kKeys = {"Up", "Down", "Left", "Right", "Space"};
        std::vector<std::string> step;
        switch (act) {
            case Act::Click:
                step.push_back(dice_.Pick(c.clicks));
                break;
            case Act::Toggle:
                step.push_back(dice_.Pick(c.toggles));
                break;
            case Act::Key:
                step.push_back("key Escape");
                break;
            case Act::Place:
                step.push_back(dice_.Pick(c.places));
                break;
            case Act::Wait:
                step.push_back("run " + dice_.Pick(kWaits));
                return step;
            case Act::Axis:
                step.push_back(fmt::format("axis {} {}", dice_.Below(2) ? "Vertical" : "Horizontal",
                                           dice_.Pick(kAxes)));
                break;
            case Act::Hold:
                step.push_back(fmt::format("hold {} {}", dice_.Pick(kKeys), dice_.Pick(kWaits)));
                break;
            case Act::Drag:
                step.push_back(fmt::format("drag {} {} {} 0.5", dice_.Pick(c.drags),
                                           dice_.Below(401) - 200, dice_.Below(401) - 200));
                break;
        }
        step.push_back(fmt::format("frames {}", 1 + dice_.Below(30)));
        return step;
    }

  private:
    Dice dice_;
    bool hold_, axis_, drag_;
};

// ---------------------------------------------------------------------------------------
// [SECTION] the run
// ---------------------------------------------------------------------------------------

// Told on a crash: the steps so far are already in the reproducer.
char gCrashNote[1024];

extern "C" void OnCrash(int sig) {
    ssize_t ignored = ::write(2, gCrashNote, std::strlen(gCrashNote));
    (void)ignored;
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

std::string ReplayCommand(const MonkeyOptions& o, const std::string& file) {
    std::string cmd = fmt::format("kerb play {} --memory --seed {}", QuoteScriptWord(file), o.seed);
    if (!o.start.empty()) cmd += " --start " + QuoteScriptWord(o.start);
    if (o.ads != "ready") cmd += " --ads " + o.ads;
    return cmd;
}

}  // namespace

int RunMonkey(const MonkeyOptions& o, std::FILE* out, std::FILE* err) {
    const std::string file = o.out.empty() ? fmt::format("monkey-{}.kerb", o.seed) : o.out;
    GameOptions go;
    go.scenesDir = o.scenes;
    go.seed = o.seed;
    go.memory = o.save.empty();
    go.savePath = o.save;
    go.adsMode = o.ads;
    Log::SetEcho(false);
    Game game(go);
    if (!game.Setup()) return 2;
    World& world = game.world();
    Trace trace(world, nullptr);  // the hash of every event, printed or not
    std::unique_ptr<Trace> shown;
    if (!o.trace.empty()) shown = std::make_unique<Trace>(world, out, o.trace);
    if (!game.Start(o.start.empty() ? kFirstScene : o.start)) return 2;

    // The reproducer grows with every step, so that even a crash leaves it behind.
    std::FILE* repro = std::fopen(file.c_str(), "w");
    if (!repro) {
        std::fprintf(err, "kerb monkey: cannot write the reproducer \"%s\": %s\n", file.c_str(),
                     std::strerror(errno));
        return 2;
    }
    std::fprintf(repro, "# kerb monkey --seed %llu%s%s: replay with\n#   %s\n",
                 (unsigned long long)o.seed, o.start.empty() ? "" : " --start ", o.start.c_str(),
                 ReplayCommand(o, file).c_str());
    if (!o.save.empty())
        std::fprintf(repro, "# (played on the save \"%s\"; the replay starts from an empty one)\n",
                     o.save.c_str());
    std::fflush(repro);

    const uint64_t budget = uint64_t(o.minutes * 60.0 / kFrameSeconds + 0.5);
    Player player(o.seed);
    Invariants invariants(world);
    Script empty;
    uint64_t frames = 0, step = 0;
    std::set<std::string> visited{world.activeSceneName()};
    std::string scene = world.activeSceneName();
    int pausedSteps = 0, sceneSteps = 0;
    size_t searchLeft = 0, searchIndex = 0;  // trying every action in turn
    uint64_t nextProgress = uint64_t(60.0 / kFrameSeconds);

    auto prevSegv = ::signal(SIGSEGV, OnCrash);
    auto prevAbrt = ::signal(SIGABRT, OnCrash);
    auto prevFpe = ::signal(SIGFPE, OnCrash);

    std::string broken;
    std::string lastLine = "expect invariants";
    while (frames < budget) {
        ++step;
        std::snprintf(gCrashNote, sizeof gCrashNote,
                      "kerb monkey: seed %llu, step %llu: crashed; replay with: %s\n",
                      (unsigned long long)o.seed, (unsigned long long)step,
                      ReplayCommand(o, file).c_str());
        Runner chooser(world, empty, err);
        if (searchLeft == 0 && (pausedSteps >= kPausedSteps || sceneSteps >= kSceneSteps)) {
            searchLeft = kSearchRounds * player.Count(world, chooser) + 1;
            searchIndex = 0;
        }
        std::vector<std::string> lines = searchLeft > 0 ? player.Try(world, chooser, searchIndex++)
                                                        : player.Next(world, chooser);
        std::string text;
        for (auto& l : lines)
            text += l + "\n";
        std::fputs(text.c_str(), repro);
        std::fflush(repro);

        Script s;
        if (auto e = ParseScript(text, file, s)) {
            broken = fmt::format("the step \"{}\" is not a script line: {}", lines[0], e->message);
            break;
        }
        char* msg = nullptr;
        size_t msgSize = 0;
        std::FILE* capture = ::open_memstream(&msg, &msgSize);
        Runner runner(world, s, capture ? capture : err);
        int rc = runner.Run();
        if (capture) std::fclose(capture);
        std::string runnerSays = msg ? msg : "";
        std::free(msg);
        frames += runner.framesRun();
        if (rc != 0) {
            broken = fmt::format("the step \"{}\" could not run: {}", lines[0], runnerSays);
            while (!broken.empty() && broken.back() == '\n')
                broken.pop_back();
            break;
        }
        if (auto b = invariants.Check()) {
            broken = *b;
            break;
        }

        // Something must lead on: a pause ends or the scene changes within a bound.
        if (world.activeSceneName() != scene) {
            scene = world.activeSceneName();
            visited.insert(scene);
            sceneSteps = 0;
            pausedSteps = 0;
            searchLeft = 0;
        }
        ++sceneSteps;
        const bool paused = world.timeScale() < 1.0f;
        if (!paused && pausedSteps > 0 && sceneSteps < kSceneSteps) searchLeft = 0;  // resumed
        pausedSteps = paused ? pausedSteps + 1 : 0;
        if (searchLeft > 0 && --searchLeft == 0) {
            if (paused) {
                broken =
                    fmt::format("no way on: time scale {} in scene {}, and no action resumes it",
                                world.timeScale(), scene);
                lastLine = "expect timescale 1";
            } else {
                broken =
                    fmt::format("no way on: {} steps in scene {}, and no action leads out of it",
                                sceneSteps, scene);
                lastLine = "# (a scene change was expected by now)";
            }
            break;
        }
        if (o.progress && frames >= nextProgress) {
            std::fprintf(err, "kerb monkey: %.0f of %.0f min, step %llu, scene %s\n",
                         frames * kFrameSeconds / 60.0, o.minutes, (unsigned long long)step,
                         scene.c_str());
            nextProgress += uint64_t(60.0 / kFrameSeconds);
        }
    }
    ::signal(SIGSEGV, prevSegv);
    ::signal(SIGABRT, prevAbrt);
    ::signal(SIGFPE, prevFpe);
    shown.reset();
    const bool saved = game.FinishSave();  // tells on stderr when it cannot

    if (!broken.empty()) {
        std::fprintf(repro, "# break at step %llu: %s\n%s\n", (unsigned long long)step,
                     broken.c_str(), lastLine.c_str());
        std::fclose(repro);
        std::fprintf(err, "kerb monkey: seed %llu, step %llu: %s\nkerb monkey: replay with: %s\n",
                     (unsigned long long)o.seed, (unsigned long long)step, broken.c_str(),
                     ReplayCommand(o, file).c_str());
        return 1;
    }
    std::fclose(repro);
    std::filesystem::remove(file);
    if (!saved) return 2;
    std::string scenes;
    for (auto& n : visited)
        scenes += (scenes.empty() ? "" : ", ") + n;
    std::fprintf(out,
                 "kerb monkey: seed %llu: no break in %llu steps, %llu frames (%.1f min of "
                 "play); scenes %s; trace hash %016llx\n",
                 (unsigned long long)o.seed, (unsigned long long)step, (unsigned long long)frames,
                 frames * kFrameSeconds / 60.0, scenes.c_str(), (unsigned long long)trace.hash());
    return 0;
}

}  // namespace kerb::app
