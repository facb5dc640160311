#pragma once
// An SQLite VFS that forwards to the default one and fails chosen calls, so that
// reliability tests can prove what a store does when the disk misbehaves.
// Register one, then open a store with its Name() as the VFS.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3_vfs;

namespace kerb {

enum class FaultOp { Open, Read, Write, Sync };
enum class FaultMode { Once, ForGood };

class FaultVfs {
  public:
    // Registers under `name` (not as the default VFS). Names must be unique per process.
    explicit FaultVfs(std::string name = "kerb-fault");
    // Unregisters; no connection may still be open through it.
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    const std::string& Name() const { return name_; }

    // Fails the k-th call (1-based) of `op` counted from now; with ForGood every later one
    // fails too. One rule per op; a new one replaces the old.
    void Fail(FaultOp op, int k, FaultMode mode = FaultMode::Once);
    // A disk with this many free bytes: writes that would grow files past it fail with
    // SQLITE_FULL. Space is never given back. nullopt = unlimited.
    void SetFreeBytes(std::optional<int64_t> bytes);
    // Drops all rules (counters keep running).
    void Clear();

    int Calls(FaultOp op) const;  // calls seen since construction or ResetCounts
    int Failures() const;         // calls that were failed on purpose
    void ResetCounts();

    // Called by the shim for each call; true when that call must fail.
    bool ShouldFail(FaultOp op);
    // Reserves `grow` bytes of the simulated free space; false when the disk is full.
    bool TakeSpace(int64_t grow);
    bool LimitsSpace() const;

  private:
    struct Rule {
        int at = 0;  // call number that fails first; 0 = none
        FaultMode mode = FaultMode::Once;
    };

    std::string name_;
    std::unique_ptr<sqlite3_vfs> vfs_;
    mutable std::mutex mu_;
    Rule rules_[4];
    int calls_[4] = {0, 0, 0, 0};
    int failures_ = 0;
    std::optional<int64_t> freeBytes_;
};

}  // namespace kerb
