#pragma once
// A save of its own for one run (the demo, scenario scripts): kerb-run-PID/save.db in the
// temporary folder, removed with its folder when the run ends. The folders of runs that
// were killed outright are removed by the next run that makes one.
#include <string>

namespace kerb::app {

class FreshSave {
  public:
    FreshSave();
    ~FreshSave();
    FreshSave(const FreshSave&) = delete;
    FreshSave& operator=(const FreshSave&) = delete;

    // The save file's path; empty when no folder could be made (the reason is in error()).
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

    // Removes the folders of runs that are gone; their saves are unlocked. Returns how many.
    static int RemoveStale(const std::string& tempDir);

  private:
    std::string folder_;
    std::string path_;
    std::string error_;
};

}  // namespace kerb::app
