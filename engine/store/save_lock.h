#pragma once
// One game process per save: an advisory lock (flock) on "SAVE.lock" beside the save,
// which records the holder's process id so that a second game can say who has it.
// The kernel drops the lock when the holder dies, however it dies.
#include <sys/types.h>
#include <memory>
#include <string>

namespace kerb {

class SaveLock {
  public:
    // Takes the lock of the save at `savePath` without waiting. On failure returns null
    // and *error says why in a player's words; *holder gets the holding process's id when
    // another game has the save (0 otherwise).
    static std::unique_ptr<SaveLock> Acquire(const std::string& savePath, std::string* error,
                                             pid_t* holder = nullptr);
    // Releases the lock and removes the lock file.
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    const std::string& Path() const { return path_; }

  private:
    SaveLock(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::string path_;
    int fd_ = -1;
};

}  // namespace kerb
