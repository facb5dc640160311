/*
 * Finds the window program from the running executable's own location and replaces the process
 * with it. Both functions draw on one candidate list, so the error message names exactly the paths
 * that were tried.
 */
#include "app/window_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace kerb::app {

namespace fs = std::filesystem;

namespace {
constexpr const char* kWindowProgram = "kerb-window";

std::vector<fs::path> Candidates() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    fs::path dir = exe.parent_path();
    // From /usr/bin/kerb these are /usr/bin/kerb-window and, once normalised,
    // /usr/libexec/kerb/kerb-window. The first executable one wins.
    return {dir / kWindowProgram, dir / ".." / "libexec" / "kerb" / kWindowProgram};
}
}  // namespace

std::string FindWindowProgram() {
    for (const fs::path& p : Candidates())
        if (access(p.c_str(), X_OK) == 0) return p.lexically_normal().string();
    return {};
}

int ExecWindowProgram(char** argv) {
    std::string program = FindWindowProgram();
    if (program.empty()) {
        std::string where;
        for (const fs::path& p : Candidates())
            where += (where.empty() ? "" : ", ") + p.lexically_normal().string();
        std::fprintf(stderr, "kerb window: the window program is missing (looked for %s)\n",
                     where.empty() ? kWindowProgram : where.c_str());
        return 2;
    }
    // A successful execv discards this process's memory, and unwritten stdio buffers with it.
    std::fflush(nullptr);
    execv(program.c_str(), argv);
    std::fprintf(stderr, "kerb window: cannot start %s: %s\n", program.c_str(),
                 std::strerror(errno));
    return 2;
}

}  // namespace kerb::app
