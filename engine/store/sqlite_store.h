#pragma once
// Settings kept in one SQLite file. Reads are served from memory; each write is one
// committed transaction, on disk before it returns. A damaged save is moved aside, never
// overwritten; when the file cannot be used at all, play goes on with memory-only values.
// Use from one thread.
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/store/memory_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kerb {

// When the save's files are synced to the disk. Every mode keeps each committed write
// through a killed process: a write is in the operating system's hands once it returns.
enum class StoreSync {
    // The log at checkpoints (between scenes) and the first write after one: power loss may
    // roll back the writes since the last checkpoint, never corrupt the file. About 10 us
    // a write.
    AtCheckpoints,
    // The log at every commit: survives power loss too, about 0.2 ms a write.
    EveryWrite,
    // Never: only for a save that its run deletes when it ends (a script's own save), which
    // a power loss cannot leave behind for anyone to load.
    Never,
};

struct SqliteStoreOptions {
    std::string vfs;             // SQLite VFS to open through (e.g. a FaultVfs); empty = default
    std::time_t backupTime = 0;  // dates the backup of a damaged save; 0 = now
    StoreSync sync = StoreSync::AtCheckpoints;
};

enum class StoreOpenResult {
    Opened,      // an existing save was loaded
    Created,     // there was no save: a new one was started
    Recovered,   // the save was damaged: it was moved aside and a new one started
    MemoryOnly,  // the file cannot be used: values live in memory for this session
};

class SqliteStore : public SettingsStore {
  public:
    // Never returns null and never throws. When something went wrong, one warning was
    // logged and *error receives the same text; it is left empty otherwise.
    static std::unique_ptr<SqliteStore> Open(const std::string& path, std::string* error = nullptr);
    static std::unique_ptr<SqliteStore> Open(const std::string& path,
                                             const SqliteStoreOptions& options,
                                             std::string* error = nullptr);
    // Checkpoints, then closes.
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool HasKey(std::string_view key) const override { return cache_.HasKey(key); }
    int GetInt(std::string_view key, int def = 0) const override { return cache_.GetInt(key, def); }
    float GetFloat(std::string_view key, float def = 0.0f) const override {
        return cache_.GetFloat(key, def);
    }
    std::string GetString(std::string_view key, std::string_view def = {}) const override {
        return cache_.GetString(key, def);
    }
    std::optional<StoreType> TypeOf(std::string_view key) const override {
        return cache_.TypeOf(key);
    }

    // A write that fails stays pending and is retried with the next write or Checkpoint().
    // Inside a write group, writes wait for the group's end and go in one transaction.
    // In a memory-only store every write returns false, quietly (the open warned once).
    bool SetInt(std::string_view key, int value) override;
    bool SetFloat(std::string_view key, float value) override;
    bool SetString(std::string_view key, std::string_view value) override;
    bool DeleteKey(std::string_view key) override;
    bool DeleteAll() override;

    std::vector<StoreEntry> Entries() const override { return cache_.Entries(); }

    // Copies the WAL back into the database file (PASSIVE: never waits for readers). Writes
    // never checkpoint by themselves, so the engine calls this at scene load; close does too.
    // Also retries pending writes. False when something failed (logged).
    bool Checkpoint();
    // Retries pending writes now. True when nothing is left pending.
    bool Flush();

    StoreOpenResult OpenResult() const { return result_; }
    bool Durable() const { return db_ != nullptr; }
    bool HasPendingWrites() const { return deleteAllPending_ || !pending_.empty(); }
    // Whether any write of this session failed to be made durable, even if a later retry
    // saved it.
    bool HadWriteFailures() const { return hadFailures_; }
    const std::string& Path() const { return path_; }
    // Where a damaged save was moved at open; empty when none was.
    const std::string& BackupPath() const { return backupPath_; }
    // Frames in the WAL since the last checkpoint.
    int WalFrames() const { return walFrames_; }

  private:
    enum class Attempt { Ok, Damaged, Unavailable, ReadOnly };
    struct Statements;

    SqliteStore(std::string path, SqliteStoreOptions options);
    void OpenFile();
    bool ForeignFile(std::string* reason) const;
    Attempt TryOpen(std::string* reason);
    Attempt Prepare(std::string* reason);
    Attempt Load(std::string* reason);
    bool MoveAside(std::string* reason);
    void FallBack(const std::string& message);
    void CloseDb();

    bool Commit(std::string_view key, bool notify = true);
    bool CommitGroup() override;
    int WriteRow(const std::string& key);
    void ReportFailure(const char* what);
    void ReportSuccess();
    static int OnWalCommit(void* self, sqlite3* db, const char* name, int frames);

    std::string path_;
    SqliteStoreOptions options_;
    MemoryStore cache_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> stmts_;
    StoreOpenResult result_ = StoreOpenResult::MemoryOnly;
    std::string problem_;
    std::string backupPath_;
    std::set<std::string, std::less<>> pending_;
    bool deleteAllPending_ = false;
    bool failing_ = false;
    bool hadFailures_ = false;
    int walFrames_ = 0;
};

}  // namespace kerb
