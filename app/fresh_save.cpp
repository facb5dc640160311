#include "app/fresh_save.h"

#include <dirent.h>
#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/store/save_lock.h"

namespace kerb::app {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kPrefix = "kerb-run-";
}

int FreshSave::RemoveStale(const std::string& tempDir) {
    // Read with readdir: a shared temporary folder holds hundreds of entries, and only the
    // names are wanted until one has our prefix.
    DIR* dir = opendir(tempDir.c_str());
    if (!dir) return 0;
    std::vector<std::string> stale;
    while (const dirent* e = readdir(dir)) {
        std::string_view name = e->d_name;
        if (name.substr(0, kPrefix.size()) != kPrefix) continue;
        long pid = 0;
        auto [p, err] =
            std::from_chars(name.data() + kPrefix.size(), name.data() + name.size(), pid);
        if (err != std::errc() || p != name.data() + name.size() || pid <= 0) continue;
        // Only a run that is gone: no such process.
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        stale.emplace_back(name);
    }
    closedir(dir);
    int removed = 0;
    std::error_code ec;
    for (const std::string& name : stale) {
        fs::path folder = fs::path(tempDir) / name;
        // A real folder only (not a link to one), and nobody holds its save.
        auto st = fs::symlink_status(folder, ec);
        if (ec || st.type() != fs::file_type::directory) continue;
        std::string why;
        auto lock = SaveLock::Acquire((folder / "save.db").string(), &why);
        if (!lock) continue;
        lock.reset();
        fs::remove_all(folder, ec);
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
