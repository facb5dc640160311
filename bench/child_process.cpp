/*
 * Runs measurements in new processes of the same executable, so each starts with a heap that no
 * earlier one has used. MeasureInChild passes a flag, a name and a number; RunAsMeasuringChild,
 * called in the new process, looks the name up and prints figures, which come back through
 * RunProgram's pipe. The last two functions hand them to a benchmark as counters or a list. A
 * measurement must be registered before the child looks it up.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace kerb::bench {
namespace {

constexpr const char* kChildFlag = "--measure-in-child";

// A function-local static is built on first use, so registrations made during static
// initialisation work whatever order the source files are initialised in.
std::map<std::string, Measurement>& Measurements() {
    static std::map<std::string, Measurement> all;
    return all;
}

}  // namespace

// Returns wall seconds from spawn to exit, or -1 with the reason in `err`. args[0] must be a path,
// since posix_spawn does not search PATH.
double RunProgram(const std::vector<std::string>& args, std::string* out, std::string* err) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (out && pipe2(pipeFds, O_CLOEXEC) != 0) {
        *err = "no pipe";
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (out) {
        // The read loop ends only when no write end is open, so the parent's copy has to go first.
        // Reading comes before waitpid because a child that fills the pipe would block and never
        // exit.
        close(pipeFds[1]);
        out->clear();
        char buf[1 << 16];
        ssize_t n;
        while (rc == 0 && (n = read(pipeFds[0], buf, sizeof buf)) != 0) {
            if (n > 0)
                out->append(buf, size_t(n));
            else if (errno != EINTR)
                break;
        }
        close(pipeFds[0]);
    }
    if (rc != 0) {
        *err = fmt::format("cannot start {}", args[0]);
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *err = fmt::format("{} failed", fmt::join(args, " "));
        return -1;
    }
    return seconds;
}

std::filesystem::path SelfProgram() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

// Arena bytes in use plus mapped bytes: glibc serves large blocks by mmap and counts them apart
// from the arenas.
double HeapBytes() {
    struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

bool RegisterMeasurement(const char* name, Measurement measure) {
    Measurements()[name] = measure;
    return true;
}

// The child's standard output: one "name value" line a figure, or "error: text".
std::optional<int> RunAsMeasuringChild(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], kChildFlag) != 0) return std::nullopt;
    auto it = argc == 4 ? Measurements().find(argv[2]) : Measurements().end();
    if (it == Measurements().end()) {
        std::printf("error: no such measurement\n");
        // Exit code 0 even for an error: RunProgram turns any other code into a bare "failed", and
        // the text printed here would not reach the caller.
        return 0;
    }
    std::string err;
    auto figures = it->second(std::atoll(argv[3]), &err);
    if (!figures) {
        std::printf("error: %s\n", err.c_str());
        return 0;
    }
    // Seventeen significant digits bring a double back unchanged. The parent splits on whitespace,
    // so a figure's name must be a single word.
    for (const auto& [name, value] : *figures)
        std::printf("%s %.17g\n", name.c_str(), value);
    return 0;
}

std::optional<Figures> MeasureInChild(const std::string& name, int64_t arg, std::string* err) {
    std::string out;
    if (RunProgram({SelfProgram().string(), kChildFlag, name, std::to_string(arg)}, &out, err) < 0)
        return std::nullopt;
    // "error: " is 7 characters long. For "error: no such measurement" the newline is at 26, so 19
    // characters are kept.
    if (out.rfind("error: ", 0) == 0) {
        *err = fmt::format("{}: {}", name, out.substr(7, out.find('\n') - 7));
        return std::nullopt;
    }
    Figures figures;
    std::istringstream lines(out);
    std::string key;
    double value;
    while (lines >> key >> value)
        figures[key] = value;
    if (figures.empty()) {
        *err = fmt::format("{}: the child reported nothing", name);
        return std::nullopt;
    }
    return figures;
}

void ReportChildMeasurement(benchmark::State& state, const std::string& name, int64_t arg) {
    std::optional<Figures> figures;
    std::string err;
    for (auto _ : state) {
        figures = MeasureInChild(name, arg, &err);
        if (!figures) {
            state.SkipWithError(err.c_str());
            return;
        }
    }
    // Each iteration replaces the figures, so the counters show the last child's.
    for (const auto& [key, value] : *figures)
        state.counters[key] = value;
}

std::optional<std::vector<double>> FigureInChildren(benchmark::State& state,
                                                    const std::string& name,
                                                    const std::string& figure,
                                                    const std::vector<int64_t>& args) {
    std::vector<double> out(args.size());
    std::string err;
    for (auto _ : state)
        for (size_t i = 0; i < args.size(); ++i) {
            auto figures = MeasureInChild(name, args[i], &err);
            // The lookup is skipped when there are no figures; the placeholder iterator is never
            // compared, as the test below stops at !figures.
            auto it = figures ? figures->find(figure) : Figures::iterator();
            if (!figures || it == figures->end()) {
                state.SkipWithError(figures ? (name + " reports no " + figure).c_str()
                                            : err.c_str());
                return std::nullopt;
            }
            // out[i] belongs to args[i]; further iterations overwrite it.
            out[i] = it->second;
        }
    return out;
}

}  // namespace kerb::bench
