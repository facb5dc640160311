#include "app/fresh_save.h"

#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>

#include "engine/store/save_lock.h"

namespace kerb::app {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kPrefix = "kerb-run-";
}

int FreshSave::RemoveStale(const std::string& tempDir) {
    int removed = 0;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(tempDir, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(kPrefix, 0) != 0 || !e.is_directory(ec) || e.is_symlink(ec)) continue;
        long pid = 0;
        auto [p, err] =
            std::from_chars(name.data() + kPrefix.size(), name.data() + name.size(), pid);
        if (err != std::errc() || p != name.data() + name.size() || pid <= 0) continue;
        // Only a run that is gone: no such process, and nobody holds its save.
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        std::string why;
        auto lock = SaveLock::Acquire((e.path() / "save.db").string(), &why);
        if (!lock) continue;
        lock.reset();
        fs::remove_all(e.path(), ec);
        if (!ec) ++removed;
    }
    return removed;
}

FreshSave::FreshSave() {
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) {
        error_ = fmt::format("no temporary folder ({})", ec.message());
        return;
    }
    RemoveStale(temp.string());
    fs::path folder = temp / fmt::format("{}{}", kPrefix, ::getpid());
    // A leftover of an earlier run that had our process id is stale.
    fs::remove_all(folder, ec);
    if (!fs::create_directory(folder, ec) || ec) {
        error_ =
            fmt::format("cannot make '{}' ({})", folder.string(), ec ? ec.message() : "it exists");
        return;
    }
    folder_ = folder.string();
    path_ = (folder / "save.db").string();
}

FreshSave::~FreshSave() {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

}  // namespace kerb::app
