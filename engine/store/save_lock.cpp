#include "engine/store/save_lock.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kerb {

namespace {

pid_t ReadHolder(int fd) {
    char buf[32] = {};
    ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    long pid = std::strtol(buf, nullptr, 10);
    return pid > 0 ? pid_t(pid) : 0;
}

}  // namespace

std::unique_ptr<SaveLock> SaveLock::Acquire(const std::string& savePath, std::string* error,
                                            pid_t* holder) {
    if (holder) *holder = 0;
    const std::string path = savePath + ".lock";
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // A holder that unlinks its lock file as we open it would leave us locking a file no
    // one else sees: lock, then check the name still leads to the locked file.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            *error = fmt::format(
                "cannot save your progress to '{}': its lock file '{}' cannot be made ({}); "
                "play without saving with --memory, or name another save with --save",
                savePath, path, std::strerror(errno));
            return nullptr;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int err = errno;
            pid_t pid = err == EWOULDBLOCK ? ReadHolder(fd) : 0;
            close(fd);
            if (err != EWOULDBLOCK) {
                *error =
                    fmt::format("cannot lock the save '{}' ({})", savePath, std::strerror(err));
                return nullptr;
            }
            if (holder) *holder = pid;
            *error = pid ? fmt::format(
                               "the save '{}' is in use by another game (process {}); "
                               "close that one first, or play without saving (--memory)",
                               savePath, pid)
                         : fmt::format(
                               "the save '{}' is in use by another game; close that one "
                               "first, or play without saving (--memory)",
                               savePath);
            return nullptr;
        }
        struct stat byFd, byName;
        if (fstat(fd, &byFd) == 0 && stat(path.c_str(), &byName) == 0 &&
            byFd.st_ino == byName.st_ino && byFd.st_dev == byName.st_dev) {
            std::string pid = std::to_string(getpid()) + "\n";
            if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
                // The lock holds all the same; only the name of the holder is missing.
            }
            return std::unique_ptr<SaveLock>(new SaveLock(path, fd));
        }
        close(fd);
    }
    *error = fmt::format("cannot lock the save '{}' (its lock file keeps changing)", savePath);
    return nullptr;
}

SaveLock::~SaveLock() {
    // Unlinked while still held, so a game waiting to start finds a fresh file.
    unlink(path_.c_str());
    close(fd_);
}

}  // namespace kerb
