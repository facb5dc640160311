#include "engine/store/sqlite_store.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/log.h"

namespace kerb {
namespace {

// Type codes of the `type` column; stable on disk.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;
constexpr int kTypeString = 2;

// A long scene without a checkpoint must not grow the WAL without bound: past this many
// frames (about 16 MiB of 4 KiB pages) a write checkpoints after its commit. Rare enough
// that the usual write never pays for it.
constexpr int kWalFrameLimit = 4096;

int TypeCode(StoreType t) {
    switch (t) {
        case StoreType::Int:
            return kTypeInt;
        case StoreType::Float:
            return kTypeFloat;
        case StoreType::String:
            return kTypeString;
    }
    return kTypeInt;
}

std::string ErrorText(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int sys = db ? sqlite3_system_errno(db) : 0;
    if (sys != 0 && (rc & 0xff) != SQLITE_CORRUPT && (rc & 0xff) != SQLITE_NOTADB) {
        text += fmt::format(": {}", std::strerror(sys));
    }
    return text;
}

// A damaged file is moved aside; any other failure leaves the file alone.
bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Renames without ever replacing an existing file.
bool MoveNoReplace(const std::string& from, const std::string& to, std::string* reason) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        *reason = std::strerror(errno);
        return false;
    }
    // The file system lacks RENAME_NOREPLACE: a hard link fails on an existing target.
    if (link(from.c_str(), to.c_str()) == 0) {
        if (unlink(from.c_str()) == 0) return true;
        *reason = std::strerror(errno);
        unlink(to.c_str());
        return false;
    }
    if (errno != EPERM && errno != ENOTSUP) {
        *reason = std::strerror(errno);
        return false;
    }
    if (Exists(to)) {
        *reason = "backup name taken";
        return false;
    }
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    *reason = std::strerror(errno);
    return false;
}

void SyncFolder(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    int fd = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

const char* const kSideFiles[] = {"-wal", "-journal", "-shm"};

}  // namespace

struct SqliteStore::Statements {
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* eraseAll = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

    ~Statements() {
        for (sqlite3_stmt* s : {upsert, erase, eraseAll, begin, commit, rollback}) {
            sqlite3_finalize(s);
        }
    }
};

namespace {

// Runs a cached statement to completion and makes it reusable.
int Run(sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Runs a one-off statement; *firstText gets column 0 of the first row.
int Exec(sqlite3* db, const char* sql, std::string* firstText = nullptr) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool first = true;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (first && firstText) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            *firstText = t ? reinterpret_cast<const char*>(t) : "";
        }
        first = false;
    }
    sqlite3_finalize(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

SqliteStore::SqliteStore(std::string path, SqliteStoreOptions options)
    : path_(std::move(path)), options_(std::move(options)) {}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string* error) {
    return Open(path, SqliteStoreOptions{}, error);
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path,
                                               const SqliteStoreOptions& options,
                                               std::string* error) {
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, options));
    store->OpenFile();
    if (error) *error = store->problem_;
    return store;
}

SqliteStore::~SqliteStore() {
    if (!db_) return;
    Flush();  // a group left open by a caller still goes to disk
    Checkpoint();
    if (HasPendingWrites()) {
        Log::Warning(fmt::format("settings: closing '{}' with {} unsaved change(s)", path_,
                                 pending_.size() + (deleteAllPending_ ? 1 : 0)));
    }
    CloseDb();
}

void SqliteStore::CloseDb() {
    stmts_.reset();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteStore::FallBack(const std::string& message) {
    CloseDb();
    result_ = StoreOpenResult::MemoryOnly;
    problem_ = message;
    Log::Warning(message);
}

void SqliteStore::OpenFile() {
    namespace fs = std::filesystem;
    fs::path parent = fs::path(path_).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) {
            FallBack(fmt::format(
                "settings: cannot create the folder of '{}' ({}); changes will not be saved "
                "this session",
                path_, ec.message()));
            return;
        }
    }

    // A new save is created here, exclusively, so that a failed start removes only a file
    // this run made, never one another process is writing through.
    struct stat created {};
    bool ours = false;
    if (!Exists(path_)) {
        int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ours = fstat(fd, &created) == 0;
            close(fd);
        }
    }
    std::string reason;
    Attempt a = ForeignFile(&reason) ? Attempt::Damaged : TryOpen(&reason);
    if (a == Attempt::Ok) return;
    if (ours && a != Attempt::Damaged) {
        // Do not leave an empty save behind from a start that failed.
        CloseDb();
        struct stat st;
        if (stat(path_.c_str(), &st) == 0 && st.st_size == 0 && st.st_ino == created.st_ino &&
            st.st_dev == created.st_dev)
            unlink(path_.c_str());
    }
    if (a == Attempt::ReadOnly) {
        // Keep what could be read: the player sees their settings, only saving is off.
        FallBack(
            fmt::format("settings: '{}' is read-only ({}); changes will not be saved this session",
                        path_, reason));
        return;
    }
    cache_ = MemoryStore();
    if (a == Attempt::Unavailable) {
        FallBack(
            fmt::format("settings: cannot use '{}' ({}); changes will not be saved this "
                        "session",
                        path_, reason));
        return;
    }

    std::string moveReason;
    if (!MoveAside(&moveReason)) {
        FallBack(fmt::format(
            "settings: '{}' is damaged ({}) and cannot be moved aside ({}); it is left as it "
            "is and changes will not be saved this session",
            path_, reason, moveReason));
        return;
    }
    std::string again;
    Attempt b = TryOpen(&again);
    if (b != Attempt::Ok) {
        cache_ = MemoryStore();
        FallBack(fmt::format(
            "settings: '{}' is damaged ({}) and was moved to '{}', but a new save cannot be "
            "started ({}); changes will not be saved this session",
            path_, reason, backupPath_, again));
        return;
    }
    result_ = StoreOpenResult::Recovered;
    problem_ = fmt::format("settings: '{}' is damaged ({}); moved it to '{}' and started empty",
                           path_, reason, backupPath_);
    Log::Warning(problem_);
}

bool SqliteStore::ForeignFile(std::string* reason) const {
    // Decided before SQLite sees the file: on open SQLite may rebuild the -shm of whatever
    // it takes for a database, and the backup must hold the side files as they were.
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;  // missing or unreadable: the open reports it
    char header[16] = {};
    ssize_t n = read(fd, header, sizeof header);
    close(fd);
    if (n <= 0 || (n == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0)) {
        return false;
    }
    *reason = "file is not a database";
    return true;
}

SqliteStore::Attempt SqliteStore::TryOpen(std::string* reason) {
    CloseDb();
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             options_.vfs.empty() ? nullptr : options_.vfs.c_str());
    if (rc != SQLITE_OK) {
        *reason = ErrorText(db_, rc);
        return IsDamage(rc) ? Attempt::Damaged : Attempt::Unavailable;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Until the file is known to be sound, closing must not write into it.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_, 2000);

    // Reads only: a damaged file is still byte for byte what the player had.
    std::string check;
    rc = Exec(db_, "PRAGMA integrity_check", &check);
    if (rc != SQLITE_OK) {
        *reason = ErrorText(db_, rc);
        return IsDamage(rc) ? Attempt::Damaged : Attempt::Unavailable;
    }
    if (check != "ok") {
        *reason = "integrity check failed: " + check;
        return Attempt::Damaged;
    }

    // The shape: either nothing yet, or our table (other tables may sit beside it).
    bool hasTable = false, hasOther = false, shapeOk = false;
    {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(
            db_,
            "SELECT name, type FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", -1,
            &s, nullptr);
        int step = SQLITE_DONE;
        while (rc == SQLITE_OK && (step = sqlite3_step(s)) == SQLITE_ROW) {
            auto name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            auto type = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            bool isSettings = name && sqlite3_stricmp(name, "settings") == 0;
            if (isSettings && type && std::strcmp(type, "table") == 0) {
                hasTable = true;
            } else if (isSettings || (type && std::strcmp(type, "table") == 0)) {
                hasOther = true;
            }
        }
        sqlite3_finalize(s);
        if (rc == SQLITE_OK && step != SQLITE_DONE) rc = step;
        if (rc != SQLITE_OK) {
            *reason = ErrorText(db_, rc);
            return IsDamage(rc) ? Attempt::Damaged : Attempt::Unavailable;
        }
    }
    if (hasTable) {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(settings)", -1, &s, nullptr);
        const char* want[] = {"key", "type", "value"};
        int n = 0;
        bool match = rc == SQLITE_OK;
        while (rc == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
            auto name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            int pk = sqlite3_column_int(s, 5);
            if (n >= 3 || !name || sqlite3_stricmp(name, want[n]) != 0 || (pk != 0) != (n == 0)) {
                match = false;
            }
            ++n;
        }
        sqlite3_finalize(s);
        shapeOk = match && n == 3;
        if (!shapeOk) {
            *reason = "the settings table has the wrong shape";
            return Attempt::Damaged;
        }
    } else if (hasOther) {
        *reason = "it holds other tables but no settings";
        return Attempt::Damaged;
    }

    if (sqlite3_db_readonly(db_, "main") == 1) {
        *reason = "the file is write-protected";
        if (hasTable && Load(reason) != Attempt::Ok) return Attempt::Unavailable;
        return Attempt::ReadOnly;
    }
    Attempt a = Prepare(reason);
    if (a != Attempt::Ok) return a;
    if (!hasTable) {
        rc = Exec(db_,
                  "CREATE TABLE IF NOT EXISTS settings("
                  "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)");
        if (rc != SQLITE_OK) {
            *reason = ErrorText(db_, rc);
            return (rc & 0xff) == SQLITE_READONLY ? Attempt::ReadOnly : Attempt::Unavailable;
        }
        result_ = StoreOpenResult::Created;
    } else {
        result_ = StoreOpenResult::Opened;
    }

    a = Load(reason);
    if (a != Attempt::Ok) return a;

    stmts_ = std::make_unique<Statements>();
    struct {
        sqlite3_stmt** out;
        const char* sql;
    } const sqls[] = {
        {&stmts_->upsert,
         "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&stmts_->erase, "DELETE FROM settings WHERE key = ?1"},
        {&stmts_->eraseAll, "DELETE FROM settings"},
        {&stmts_->begin, "BEGIN IMMEDIATE"},
        {&stmts_->commit, "COMMIT"},
        {&stmts_->rollback, "ROLLBACK"},
    };
    for (const auto& q : sqls) {
        rc = sqlite3_prepare_v3(db_, q.sql, -1, SQLITE_PREPARE_PERSISTENT, q.out, nullptr);
        if (rc != SQLITE_OK) {
            *reason = ErrorText(db_, rc);
            return Attempt::Unavailable;
        }
    }
    // Sound and ours: a normal close may checkpoint again.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // The open may wait for another process; a write on the frame must not. A busy file
    // fails the write, which stays pending and goes with the next one.
    sqlite3_busy_timeout(db_, 0);
    return Attempt::Ok;
}

SqliteStore::Attempt SqliteStore::Prepare(std::string* reason) {
    const char* syncPragma = options_.sync == StoreSync::EveryWrite ? "PRAGMA synchronous=FULL"
                             : options_.sync == StoreSync::Never    ? "PRAGMA synchronous=OFF"
                                                                    : "PRAGMA synchronous=NORMAL";
    // A save that never syncs skips the syncs of switching a new file to WAL too.
    if (options_.sync == StoreSync::Never) Exec(db_, syncPragma);
    std::string mode;
    int rc = Exec(db_, "PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_OK || mode != "wal") {
        *reason = rc != SQLITE_OK ? ErrorText(db_, rc) : "cannot use a write-ahead log";
        if (rc != SQLITE_OK && IsDamage(rc)) return Attempt::Damaged;
        return (rc & 0xff) == SQLITE_READONLY || sqlite3_db_readonly(db_, "main") == 1
                   ? Attempt::ReadOnly
                   : Attempt::Unavailable;
    }
    // NORMAL (the default): in WAL mode a committed write survives a killed or crashed
    // process, and the file is never corrupted; power loss may roll back the last writes
    // since the latest checkpoint. It keeps a write at about 10 us on the frame. FULL syncs
    // the log at every commit (survives power loss too) at one fsync a write: 0.15 to 0.25 ms
    // median on the development disk; see bench/store_bench.cpp.
    // OFF (a run's own save, see StoreSync::Never) syncs nothing.
    Exec(db_, syncPragma);
    // The WAL restarts from the top after each complete checkpoint; this trims the file.
    Exec(db_, "PRAGMA journal_size_limit=1048576");
    // No automatic checkpoint: it would run inside whichever write crosses the threshold,
    // i.e. on some frame of play. Checkpoint() runs at scene load and close instead. The hook
    // replaces SQLite's auto-checkpoint hook and only counts frames.
    sqlite3_wal_autocheckpoint(db_, 0);
    sqlite3_wal_hook(db_, &SqliteStore::OnWalCommit, this);
    return Attempt::Ok;
}

SqliteStore::Attempt SqliteStore::Load(std::string* reason) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &s, nullptr);
    std::vector<std::string> bad;
    int badCount = 0;
    while (rc == SQLITE_OK) {
        int step = sqlite3_step(s);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) {
            rc = step;
            break;
        }
        bool ok = false;
        std::string key;
        if (sqlite3_column_type(s, 0) == SQLITE_TEXT) {
            key.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                       size_t(sqlite3_column_bytes(s, 0)));
            int vt = sqlite3_column_type(s, 2);
            sqlite3_int64 type =
                sqlite3_column_type(s, 1) == SQLITE_INTEGER ? sqlite3_column_int64(s, 1) : -1;
            auto text = [&] {
                return std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)),
                                        size_t(sqlite3_column_bytes(s, 2)));
            };
            if (type == kTypeInt && vt == SQLITE_INTEGER) {
                sqlite3_int64 v = sqlite3_column_int64(s, 2);
                ok = v >= INT_MIN && v <= INT_MAX &&
                     cache_.Restore(key, StoreType::Int, MemoryStore::FormatInt(int(v)));
            } else if (type == kTypeInt && vt == SQLITE_TEXT) {
                ok = cache_.Restore(key, StoreType::Int, text());
            } else if (type == kTypeFloat && vt == SQLITE_TEXT) {
                ok = cache_.Restore(key, StoreType::Float, text());
            } else if (type == kTypeFloat && (vt == SQLITE_FLOAT || vt == SQLITE_INTEGER)) {
                double d = sqlite3_column_double(s, 2);
                ok = std::isfinite(d) && std::fabs(d) <= 3.4028234663852886e38 &&
                     cache_.Restore(key, StoreType::Float, MemoryStore::FormatFloat(float(d)));
            } else if (type == kTypeString && vt == SQLITE_TEXT) {
                ok = cache_.Restore(key, StoreType::String, text());
            }
        } else {
            key = "<key that is not text>";
        }
        if (!ok) {
            if (bad.size() < 5) bad.push_back(key);
            ++badCount;
        }
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_OK) {
        cache_ = MemoryStore();
        *reason = ErrorText(db_, rc);
        return IsDamage(rc) ? Attempt::Damaged : Attempt::Unavailable;
    }
    if (badCount > 0) {
        // The rows stay in the file untouched; writing the key replaces them.
        std::string list;
        for (const auto& k : bad)
            list += (list.empty() ? "'" : ", '") + k + "'";
        if (badCount > int(bad.size())) list += ", ...";
        Log::Warning(
            fmt::format("settings: '{}' has {} unreadable value(s) ({}); they read as "
                        "defaults",
                        path_, badCount, list));
    }
    return Attempt::Ok;
}

bool SqliteStore::MoveAside(std::string* reason) {
    CloseDb();
    std::time_t t = options_.backupTime ? options_.backupTime : std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);

    std::string base;
    for (int n = 1;; ++n) {
        if (n > 1000) {
            *reason = "no free name for a backup";
            return false;
        }
        base = fmt::format("{}.corrupt-{}", path_, stamp);
        if (n > 1) base += fmt::format("-{}", n);
        bool taken = Exists(base);
        for (const char* side : kSideFiles)
            taken = taken || Exists(base + side);
        if (!taken) break;
    }
    // Side files first: a new save must never meet the old WAL, which SQLite would replay
    // into it. If we die halfway, the next open finds the file still damaged and moves the
    // rest under a new name.
    for (const char* side : kSideFiles) {
        std::string from = path_ + side;
        if (!Exists(from)) continue;
        if (!MoveNoReplace(from, base + side, reason)) return false;
    }
    if (!MoveNoReplace(path_, base, reason)) return false;
    SyncFolder(path_);
    backupPath_ = base;
    return true;
}

bool SqliteStore::SetInt(std::string_view key, int value) {
    cache_.SetInt(key, value);
    return Commit(key);
}

bool SqliteStore::SetFloat(std::string_view key, float value) {
    cache_.SetFloat(key, value);
    return Commit(key);
}

bool SqliteStore::SetString(std::string_view key, std::string_view value) {
    cache_.SetString(key, value);
    return Commit(key);
}

bool SqliteStore::DeleteKey(std::string_view key) {
    // Deleted on disk even when unknown here: it may be a row that could not be read.
    bool existed = cache_.HasKey(key);
    cache_.DeleteKey(key);
    return Commit(key, existed);
}

bool SqliteStore::DeleteAll() {
    std::vector<StoreEntry> old = cache_.Entries();
    cache_.DeleteAll();
    bool ok = false;
    if (db_) {
        pending_.clear();
        deleteAllPending_ = true;
        ok = InGroup() || Flush();
    }
    for (const auto& e : old)
        NotifyWrite(e.key, nullptr);
    return ok;
}

bool SqliteStore::Commit(std::string_view key, bool notify) {
    bool ok = false;
    if (db_) {
        if (pending_.find(key) == pending_.end()) pending_.emplace(key);
        ok = InGroup() || Flush();
    }
    if (!notify) return ok;
    if (auto e = cache_.Entry(key)) {
        NotifyWrite(key, &*e);
    } else {
        NotifyWrite(key, nullptr);
    }
    return ok;
}

int SqliteStore::WriteRow(const std::string& key) {
    auto type = cache_.TypeOf(key);
    if (!type) {
        sqlite3_bind_text(stmts_->erase, 1, key.data(), int(key.size()), SQLITE_STATIC);
        return Run(stmts_->erase);
    }
    sqlite3_stmt* s = stmts_->upsert;
    sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, 2, TypeCode(*type));
    std::string text;
    if (*type == StoreType::Int) {
        sqlite3_bind_int(s, 3, cache_.GetInt(key));
    } else {
        text = *type == StoreType::Float ? MemoryStore::FormatFloat(cache_.GetFloat(key))
                                         : cache_.GetString(key);
        sqlite3_bind_text(s, 3, text.data(), int(text.size()), SQLITE_STATIC);
    }
    return Run(s);
}

bool SqliteStore::Flush() {
    if (!db_) return false;
    if (!HasPendingWrites()) return true;
    // The usual case is one statement in autocommit mode: itself one committed transaction.
    // Earlier failed writes go along in one explicit transaction.
    bool single = pending_.size() == 1 && !deleteAllPending_;
    int rc = single ? SQLITE_OK : Run(stmts_->begin);
    if (rc == SQLITE_OK && deleteAllPending_) rc = Run(stmts_->eraseAll);
    for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
        rc = WriteRow(*it);
    }
    if (rc == SQLITE_OK && !single) rc = Run(stmts_->commit);
    if (rc != SQLITE_OK) {
        std::string why = ErrorText(db_, rc);
        if (!sqlite3_get_autocommit(db_)) Run(stmts_->rollback);
        ReportFailure(why.c_str());
        return false;
    }
    pending_.clear();
    deleteAllPending_ = false;
    ReportSuccess();
    if (walFrames_ > kWalFrameLimit) Checkpoint();
    return true;
}

bool SqliteStore::CommitGroup() {
    return db_ && Flush();
}

bool SqliteStore::Checkpoint() {
    if (!db_) return false;
    bool ok = InGroup() || Flush();
    int logFrames = 0, done = 0;
    int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &done);
    if (rc != SQLITE_OK) {
        ReportFailure(("checkpoint: " + ErrorText(db_, rc)).c_str());
        return false;
    }
    if (done == logFrames) walFrames_ = 0;
    return ok;
}

void SqliteStore::ReportFailure(const char* what) {
    // One warning per run of failures: a full disk must not flood the log every frame.
    hadFailures_ = true;
    if (failing_) return;
    failing_ = true;
    Log::Warning(
        fmt::format("settings: cannot save to '{}' ({}); changes are kept in memory "
                    "and retried with the next write",
                    path_, what));
}

void SqliteStore::ReportSuccess() {
    if (!failing_) return;
    failing_ = false;
    Log::Info(fmt::format("settings: saving to '{}' works again", path_));
}

int SqliteStore::OnWalCommit(void* self, sqlite3*, const char*, int frames) {
    static_cast<SqliteStore*>(self)->walFrames_ = frames;
    return SQLITE_OK;
}

}  // namespace kerb
