/*
 * Checks the settings stores in two parts: a contract run on both the memory store and the SQLite
 * one, then the SQLite file itself, with its layout, syncs, recovery, fallback to memory, failing
 * writes and lock. The fixtures give a test its own folder and an empty log, so the warnings it
 * counts are its own. Tests close and reopen a store, or query the file through a plain
 * connection, to see what was saved and not what is held in memory. Faults enter through a
 * FaultVfs named in the options; the sweeps count a run's calls first, then repeat it with each
 * call failing in turn.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "engine/core/log.h"
#include "engine/store/fault_vfs.h"
#include "engine/store/memory_store.h"
#include "engine/store/save_lock.h"
#include "engine/store/sqlite_store.h"

namespace kerb {
namespace {

namespace fs = std::filesystem;

// A folder of its own for one test, removed with everything in it when the object goes out of
// scope.
class TempDir {
  public:
    TempDir() {
        std::string t = (fs::temp_directory_path() / "kerb-store-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so the path is copied afterwards.
        if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
        path_ = t;
    }
    ~TempDir() {
        // Some tests take away write permission, which would stop the removal, so the owner's
        // rights are restored first. Errors go to the error code, since cleaning up should not
        // fail a test.
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(path_, ec)) {
            if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, ec);
        }
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  private:
    std::string path_;
};

// Gives an empty string for a file that cannot be opened, so callers check for existence where the
// difference matters.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole file. The length comes from the view, so zero bytes are written like any
// others.
void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Returns the warnings since the last Log::Clear, which is why tests clear the log before the part
// they want to count.
std::vector<std::string> Warnings() {
    std::vector<std::string> out;
    for (const auto& l : Log::Lines()) {
        if (l.level == LogLevel::Warning) out.push_back(l.text);
    }
    return out;
}

// Files in `dir` whose name contains `fragment`.
std::vector<std::string> FilesWith(const std::string& dir, std::string_view fragment) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.find(fragment) != std::string::npos) out.push_back(e.path().string());
    }
    // Directories are listed in no fixed order; sorting lets two listings be compared directly.
    std::sort(out.begin(), out.end());
    return out;
}

// A read-only connection may leave -wal/-shm behind; they hold no data of their own.
std::vector<std::string> FilesBesidesSqliteIndex(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& f : FilesWith(dir, "")) {
        if (!f.ends_with("-wal") && !f.ends_with("-shm")) out.push_back(f);
    }
    return out;
}

// Runs SQL on a file with a plain connection; returns column 0 of each row joined by '\n'.
std::string Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        const char* tail = sql.c_str();
        // Each prepare compiles one statement and moves the tail past it, so several statements
        // can be given in one string. A statement that does not compile ends the loop without
        // adding any text.
        while (*tail && sqlite3_prepare_v2(db, tail, -1, &s, &tail) == SQLITE_OK && s) {
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(s, 0);
                if (!out.empty()) out += '\n';
                // An SQL NULL becomes the word NULL, so it still shows up as a row in the result.
                out += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            // A failed step is added to the output, so a test comparing the text sees the error.
            if (rc != SQLITE_DONE) out += std::string("error: ") + sqlite3_errmsg(db);
            sqlite3_finalize(s);
        }
    }
    sqlite3_close(db);
    return out;
}

// Root ignores file permissions; the body runs as nobody in a child so that read-only folders
// are real. Failures inside are printed by the child and fail this test through its exit code.
void AsUnprivileged(const std::function<void()>& body) {
    // Without root the permissions already apply, so the body runs in this process.
    if (geteuid() != 0) {
        body();
        return;
    }
    std::fflush(stdout);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group has to change first: after giving up the root user the process may no longer
        // change it.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        body();
        std::fflush(stdout);
        // _exit ends the child here, so it neither runs the parent's destructors, which would
        // delete the test's folder, nor goes on with the remaining tests.
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged run failed (see above)";
}

// Options that send the store's file access through the given fault layer. The tests declare the
// FaultVfs before the store, so the store is closed while the layer still exists.
SqliteStoreOptions Through(const FaultVfs& vfs, StoreSync sync = StoreSync::AtCheckpoints) {
    SqliteStoreOptions o;
    o.vfs = vfs.Name();
    o.sync = sync;
    return o;
}

// Fixes the time used in backup names, so a test can predict the name exactly.
SqliteStoreOptions Dated(std::time_t t) {
    SqliteStoreOptions o;
    o.backupTime = t;
    return o;
}

class StoreTest : public testing::Test {
  protected:
    // The log is shared by the whole process, so what an earlier test left there must go before
    // warnings are counted.
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
    }
    TempDir dir_;
};

// ---- The contract, for every implementation ----

struct MemoryImpl {
    static std::unique_ptr<SettingsStore> Open(const std::string&) {
        return std::make_unique<MemoryStore>();
    }
    // Its values live in the object, so closing it would lose them; Reopen therefore does nothing
    // for this store.
    static constexpr bool kReopens = false;
};

struct SqliteImpl {
    static std::unique_ptr<SettingsStore> Open(const std::string& path) {
        return SqliteStore::Open(path);
    }
    static constexpr bool kReopens = true;
};

// Each test written on this fixture runs once per implementation, and Reopen hides the one
// difference between them.
template <class Impl>
class SettingsStoreContract : public StoreTest {
  protected:
    void SetUp() override {
        // The base set-up clears the log, and it must run before the store opens and possibly logs
        // something.
        StoreTest::SetUp();
        store_ = Impl::Open(dir_ / "settings.db");
    }
    // A file store is closed and opened again, so every check after it reads what was saved.
    void Reopen() {
        if (!Impl::kReopens) return;
        // The old store is closed before the new one opens, so the second reads the finished file
        // and not one still in use.
        store_.reset();
        store_ = Impl::Open(dir_ / "settings.db");
    }
    std::unique_ptr<SettingsStore> store_;
};

// Gives the typed tests readable names in place of type indexes.
struct ImplNames {
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, MemoryImpl> ? "Memory" : "Sqlite";
    }
};
using Impls = testing::Types<MemoryImpl, SqliteImpl>;
TYPED_TEST_SUITE(SettingsStoreContract, Impls, ImplNames);

TYPED_TEST(SettingsStoreContract, ValuesOfEachTypeRoundTripExactly) {
    auto& s = this->store_;
    const int ints[] = {0, 1, -1, INT_MAX, INT_MIN};
    const float floats[] = {0.1f,
                            -0.0f,
                            1.0f / 3.0f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    // These cover text outside ASCII, both kinds of quotes, a zero byte and a string far larger
    // than a database page. The explicit length of 14 is needed because the literal would
    // otherwise end at its zero byte.
    const std::string strings[] = {"", "plain", "\xc3\xbcn\xc3\xaf \xe2\x82\xac",
                                   std::string("quote'\"nul\0end", 14), std::string(70000, 'x')};
    for (size_t i = 0; i < std::size(ints); ++i)
        EXPECT_TRUE(s->SetInt(fmt::format("i{}", i), ints[i]));
    for (size_t i = 0; i < std::size(floats); ++i) {
        EXPECT_TRUE(s->SetFloat(fmt::format("f{}", i), floats[i]));
    }
    for (size_t i = 0; i < std::size(strings); ++i) {
        EXPECT_TRUE(s->SetString(fmt::format("s{}", i), strings[i]));
    }
    // The first pass reads the store that took the writes; the Reopen at its end makes the second
    // pass read what was saved.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "before reopen" : "after reopen");
        for (size_t i = 0; i < std::size(ints); ++i) {
            // The default of 99 is not among the values, so a lost key cannot pass for a stored
            // one.
            EXPECT_EQ(s->GetInt(fmt::format("i{}", i), 99), ints[i]);
            EXPECT_EQ(s->TypeOf(fmt::format("i{}", i)), StoreType::Int);
        }
        for (size_t i = 0; i < std::size(floats); ++i) {
            // Bit for bit: -0 stays -0 and the NaN stays a NaN.
            float got = s->GetFloat(fmt::format("f{}", i), 99.0f);
            // A NaN is not equal to itself, so it is tested by kind and not by value.
            if (std::isnan(floats[i])) {
                EXPECT_TRUE(std::isnan(got)) << i;
            } else {
                EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(floats[i])) << i;
            }
        }
        for (size_t i = 0; i < std::size(strings); ++i) {
            EXPECT_EQ(s->GetString(fmt::format("s{}", i), "def"), strings[i]) << i;
        }
        this->Reopen();
    }
    // The text of floats is the shortest that reads back the same.
    std::map<std::string, std::string> text;
    for (const auto& e : s->Entries())
        text[e.key] = e.text;
    // 0.1 must not come out as the longer decimal expansion of the nearest float.
    EXPECT_EQ(text["f0"], "0.1");
    EXPECT_EQ(text["f1"], "-0");
    EXPECT_EQ(text["f2"], "0.33333334");
    EXPECT_EQ(text["f3"], "3.4028235e+38");
    EXPECT_EQ(text["i4"], "-2147483648");
}

TYPED_TEST(SettingsStoreContract, ReadingAsAnotherTypeGivesTheDefault) {
    auto& s = this->store_;
    s->SetInt("int", 5);
    s->SetFloat("float", 2.5f);
    s->SetString("digits", "7");  // looks like an int, is not one
    s->SetString("decimal", "2.5");
    this->Reopen();
    // Nothing is converted between types: the int 5 read as a float gives the default -1, not 5.
    // The defaults differ from the stored values, so the two cannot be confused.
    EXPECT_EQ(s->GetInt("float", -1), -1);
    EXPECT_EQ(s->GetInt("digits", -1), -1);
    EXPECT_EQ(s->GetFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(s->GetFloat("decimal", -1.0f), -1.0f);
    EXPECT_EQ(s->GetString("int", "d"), "d");
    EXPECT_EQ(s->GetString("float", "d"), "d");
    EXPECT_EQ(s->GetInt("missing", 42), 42);
    EXPECT_EQ(s->GetFloat("missing", 4.5f), 4.5f);
    EXPECT_EQ(s->GetString("missing", "none"), "none");
    EXPECT_TRUE(s->HasKey("digits"));
    EXPECT_EQ(s->TypeOf("digits"), StoreType::String);
    EXPECT_EQ(s->TypeOf("missing"), std::nullopt);
}

TYPED_TEST(SettingsStoreContract, AWriteReplacesValueAndType) {
    auto& s = this->store_;
    s->SetInt("k", 1);
    s->SetString("k", "x");
    this->Reopen();
    EXPECT_EQ(s->TypeOf("k"), StoreType::String);
    EXPECT_EQ(s->GetInt("k", -1), -1);
    EXPECT_EQ(s->GetString("k"), "x");
    // The string took over the row of the int, so one entry remains and not two.
    EXPECT_EQ(s->Entries().size(), 1u);
}

TYPED_TEST(SettingsStoreContract, DeletesArePersistentAndPrecise) {
    auto& s = this->store_;
    s->SetInt("a", 1);
    s->SetInt("b", 2);
    s->SetString("c", "3");
    EXPECT_TRUE(s->DeleteKey("b"));
    // Deleting an absent key succeeds: the result says whether the wanted state is saved, not
    // whether something was removed.
    EXPECT_TRUE(s->DeleteKey("never-there"));
    this->Reopen();
    EXPECT_TRUE(s->HasKey("a"));
    EXPECT_FALSE(s->HasKey("b"));
    EXPECT_EQ(s->GetInt("b", -1), -1);
    EXPECT_TRUE(s->HasKey("c"));
    EXPECT_TRUE(s->DeleteAll());
    this->Reopen();
    EXPECT_TRUE(s->Entries().empty());
    EXPECT_FALSE(s->HasKey("a"));
    // The store stays usable after clearing it.
    EXPECT_TRUE(s->SetInt("a", 9));
    this->Reopen();
    EXPECT_EQ(s->GetInt("a"), 9);
}

TYPED_TEST(SettingsStoreContract, EntriesAreInKeyOrderWithTheirText) {
    auto& s = this->store_;
    s->SetString("b", "bee");
    s->SetInt("a", -3);
    s->SetFloat("c", 0.5f);
    s->SetInt("B", 0);
    this->Reopen();
    std::vector<std::string> got;
    for (const auto& e : s->Entries())
        got.push_back(fmt::format("{}={}:{}", e.key, int(e.type), e.text));
    // Keys sort by byte value, so "B" comes before "a". The number after the equals sign is the
    // type: 0 int, 1 float, 2 string.
    EXPECT_EQ(got, (std::vector<std::string>{"B=0:0", "a=0:-3", "b=2:bee", "c=1:0.5"}));
}

TYPED_TEST(SettingsStoreContract, ObserverSeesEveryWriteAfterItTookEffect) {
    struct Seen {
        SettingsStore* store;
        std::vector<std::string> lines;
    } seen{this->store_.get(), {}};
    // The observer is a plain function, so the lambda captures nothing and gets its state through
    // the context pointer. A null entry means the key was deleted. The state points at this store
    // object, so the test must not reopen it.
    this->store_->SetWriteObserver(
        [](void* ctx, std::string_view key, const StoreEntry* e) {
            auto* s = static_cast<Seen*>(ctx);
            // The store already answers with the new state.
            bool visible = e ? s->store->TypeOf(key) == e->type : !s->store->HasKey(key);
            s->lines.push_back(fmt::format("{} {} {}", key, e ? e->text : "<deleted>",
                                           visible ? "visible" : "stale"));
        },
        &seen);
    auto& s = this->store_;
    s->SetInt("a", 1);
    s->SetFloat("b", 0.25f);
    s->SetString("a", "x");
    s->DeleteKey("b");
    s->DeleteKey("never-there");  // nothing changed, nothing to see
    s->SetInt("c", 3);
    s->DeleteAll();
    // DeleteAll reports each remaining key on its own, in key order: first a, then c. The delete
    // of the missing key leaves no line.
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"a 1 visible", "b 0.25 visible", "a x visible",
                                                    "b <deleted> visible", "c 3 visible",
                                                    "a <deleted> visible", "c <deleted> visible"}));
}

TYPED_TEST(SettingsStoreContract, AGroupsWritesReadAtOnceAndNestedGroupsFoldIn) {
    auto& s = this->store_;
    {
        StoreWriteGroup outer(*s);
        s->SetInt("money", 500);
        EXPECT_EQ(s->GetInt("money"), 500);  // effective at once, before the commit
        {
            StoreWriteGroup inner(*s);
            s->SetString("check", "abc");
            // The inner commit reports success although nothing is saved yet; the outer group
            // decides when the writes are saved.
            EXPECT_TRUE(inner.Commit());
            EXPECT_TRUE(s->InGroup());  // the inner end commits nothing
        }
        s->DeleteKey("gone");
        EXPECT_TRUE(outer.Commit());
        EXPECT_TRUE(outer.Commit());  // a second end is harmless
    }
    // Checked after the outer scope has closed, when both the explicit commit and the destructor
    // have run.
    EXPECT_FALSE(s->InGroup());
    this->Reopen();
    EXPECT_EQ(s->GetInt("money"), 500);
    EXPECT_EQ(s->GetString("check"), "abc");
}

// ---- The SQLite file ----

class SqliteStoreTest : public StoreTest {
  protected:
    // The folder is a member of the base class, so it exists before this path is built.
    std::string path_ = dir_ / "save.db";
};

TEST_F(SqliteStoreTest, FileLayoutIsOneRowPerKeyWithTypeCode) {
    {
        auto s = SqliteStore::Open(path_);
        EXPECT_EQ(s->OpenResult(), StoreOpenResult::Created);
        s->SetInt("laps", 3);
        s->SetFloat("volume", 0.7f);
        s->SetString("name", "kerb");
    }
    // Read through a plain connection to pin the file format. Floats are stored as text, which
    // keeps 0.7 as "0.7" and not as the nearest double.
    EXPECT_EQ(Sql(path_,
                  "SELECT key || '|' || type || '|' || typeof(value) || '|' || value "
                  "FROM settings ORDER BY key"),
              "laps|0|integer|3\nname|2|text|kerb\nvolume|1|text|0.7");
    // The WAL mode is recorded in the file, so a plain connection that did not ask for it sees it
    // too.
    EXPECT_EQ(Sql(path_, "PRAGMA journal_mode"), "wal");
    auto s = SqliteStore::Open(path_);
    EXPECT_EQ(s->OpenResult(), StoreOpenResult::Opened);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(SqliteStoreTest, CreatesMissingFolders) {
    std::string nested = dir_ / "a/b/c/save.db";
    {
        auto s = SqliteStore::Open(nested);
        EXPECT_TRUE(s->Durable());
        EXPECT_TRUE(s->SetInt("x", 1));
    }
    // A second store reads the value, which shows that it reached the file inside the new folders.
    EXPECT_EQ(SqliteStore::Open(nested)->GetInt("x"), 1);
}

TEST_F(SqliteStoreTest, ReadsNeverTouchTheDisk) {
    FaultVfs vfs("kerb-fault-reads");
    auto s = SqliteStore::Open(path_, Through(vfs));
    for (int i = 0; i < 50; ++i)
        s->SetInt(fmt::format("k{}", i), i);
    // The counts start after the open and the writes, so anything counted from here on comes from
    // the reads.
    vfs.ResetCounts();
    long sum = 0;
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 50; ++i)
            sum += s->GetInt(fmt::format("k{}", i)) + s->HasKey("x");
        sum += long(s->Entries().size());
    }
    // The values 0 to 49 add up to 1225 and the listing adds 50 entries per round; the missing key
    // adds 0. The sum shows that the reads gave real values.
    EXPECT_EQ(sum, 100 * (1225 + 50));
    EXPECT_EQ(vfs.Calls(FaultOp::Read) + vfs.Calls(FaultOp::Write) + vfs.Calls(FaultOp::Open), 0);
}

TEST_F(SqliteStoreTest, WritesNeverCheckpointByThemselves) {
    auto s = SqliteStore::Open(path_);
    // SQLite's own default would have checkpointed at 1000 frames.
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(s->SetInt("counter", i));
    // Each write commits at least one page to the log, so 1500 writes leave at least 1500 frames
    // when nothing checkpoints.
    EXPECT_GE(s->WalFrames(), 1500);
    EXPECT_GT(fs::file_size(path_ + "-wal"), 1500u * 4096u);
    EXPECT_TRUE(s->Checkpoint());
    EXPECT_EQ(s->WalFrames(), 0);
    // After a checkpoint the log starts over instead of growing.
    ASSERT_TRUE(s->SetInt("counter", 7));
    // One small change touches one page, so the restarted log holds a single frame.
    EXPECT_EQ(s->WalFrames(), 1);
}

// What each mode syncs: a scene load's checkpoint with nothing written since syncs nothing;
// one after writes syncs the log before copying it into the file and the file after, and
// the first write into a restarted log syncs its header; a run's own save syncs nothing, not
// even when it is created.
TEST_F(SqliteStoreTest, SyncsAreOnlyThoseItsDurabilityNeeds) {
    struct Case {
        StoreSync sync;
        // Expected numbers of syncs for each step; -1 for creating means that the number is not
        // checked.
        int creating, perWrite, checkpointAfterWrites, emptyCheckpoint;
    };
    const Case cases[] = {{StoreSync::AtCheckpoints, -1, 0, 2, 0},
                          {StoreSync::EveryWrite, -1, 1, 2, 0},
                          {StoreSync::Never, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.sync));
        FaultVfs vfs("kerb-fault-syncs");
        // Each mode starts from a save that does not exist yet, so creating it is part of what is
        // counted.
        fs::remove(path_);
        auto s = SqliteStore::Open(path_, Through(vfs, c.sync));
        ASSERT_TRUE(s->Durable());
        if (c.creating >= 0) {
            EXPECT_EQ(vfs.Calls(FaultOp::Sync), c.creating);
        }
        // The write, checkpoint and write bring the log past its restart. The extra sync of a new
        // log header then falls before the counting starts.
        ASSERT_TRUE(s->SetInt("laps", 1));
        ASSERT_TRUE(s->Checkpoint());
        ASSERT_TRUE(s->SetInt("laps", 2));  // the first write into the restarted log
        vfs.ResetCounts();
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(s->SetInt("laps", 3 + i));
        EXPECT_EQ(vfs.Calls(FaultOp::Sync), 10 * c.perWrite);
        vfs.ResetCounts();
        ASSERT_TRUE(s->Checkpoint());
        EXPECT_EQ(vfs.Calls(FaultOp::Sync), c.checkpointAfterWrites);
        vfs.ResetCounts();
        ASSERT_TRUE(s->Checkpoint());
        EXPECT_EQ(vfs.Calls(FaultOp::Sync), c.emptyCheckpoint);
        s.reset();
        // The last write of the loop was 3 + 9 = 12. It must be there in each mode after an
        // ordinary close.
        EXPECT_EQ(SqliteStore::Open(path_)->GetInt("laps"), 12);
    }
}

TEST_F(SqliteStoreTest, CloseLeavesEverythingInTheMainFile) {
    {
        auto s = SqliteStore::Open(path_);
        s->SetInt("laps", 12);
        s->SetString("car", "red");
    }
    // The log may be gone or left empty; either way it holds nothing that the main file lacks.
    EXPECT_FALSE(fs::exists(path_ + "-wal") && fs::file_size(path_ + "-wal") > 0);
    // The main file alone, as a player copying their save would take it.
    std::string copy = dir_ / "copy.db";
    fs::copy_file(path_, copy);
    auto s = SqliteStore::Open(copy);
    EXPECT_EQ(s->GetInt("laps"), 12);
    EXPECT_EQ(s->GetString("car"), "red");
}

// ---- Damage: the save is moved aside, byte for byte, and play starts from defaults ----

std::string ValidSave(const std::string& path, int keys) {
    {
        // The store is closed before the bytes are read, so they are the complete save. 200 keys
        // of 200 characters make at least 40000 bytes, more than nine pages, so damage in the
        // middle hits real data. With 0 keys only the empty table is made.
        auto s = SqliteStore::Open(path);
        for (int i = 0; i < keys; ++i)
            s->SetString(fmt::format("key{:04}", i), std::string(200, 'v'));
    }
    return ReadBytes(path);
}

// A fixed seed gives the same bytes on each run, so a failing case can be repeated.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string b(n, '\0');
    for (char& c : b)
        c = char(rng());
    return b;
}

// One kind of damage: how to make it and a piece of text that the warning must contain. Cases that
// give just a quote mark leave the reason open, since the quoted path already matches it.
struct DamageCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* problem;  // found in the warning
};

// Without this, GoogleTest would print the struct's raw bytes in its messages.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class SqliteDamageTest : public StoreTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(SqliteDamageTest, IsMovedAsideAndPlayStartsFromDefaults) {
    const std::string path = dir_ / "save.db";
    GetParam().make(path);
    // Taken before the store opens, since opening may move or change the main file and its side
    // files.
    std::map<std::string, std::string> before;  // suffix -> bytes
    for (const char* side : {"", "-wal", "-shm"}) {
        if (fs::exists(path + side)) before[side] = ReadBytes(path + side);
    }
    ASSERT_FALSE(before.empty());

    std::string error;
    auto s = SqliteStore::Open(path, Dated(1766480100), &error);
    EXPECT_EQ(s->OpenResult(), StoreOpenResult::Recovered);
    EXPECT_TRUE(s->Durable());
    EXPECT_TRUE(s->Entries().empty());
    EXPECT_EQ(s->GetInt("key0000", -5), -5);

    ASSERT_EQ(Warnings().size(), 1u);
    const std::string warning = Warnings()[0];
    // The caller's error text and the logged warning must be the same message. It names the save,
    // the problem and the backup, so a player can find the old file.
    EXPECT_EQ(error, warning);
    EXPECT_NE(warning.find("'" + path + "'"), std::string::npos) << warning;
    EXPECT_NE(warning.find(GetParam().problem), std::string::npos) << warning;
    EXPECT_NE(warning.find(s->BackupPath()), std::string::npos) << warning;

    // Dated by local time, next to the save, with every side file under the same name.
    std::tm tm{};
    std::time_t t = 1766480100;
    // The expected stamp is worked out in the machine's own time zone, so the test does not depend
    // on where it runs.
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    EXPECT_EQ(s->BackupPath(), path + ".corrupt-" + stamp);
    for (const auto& [side, bytes] : before) {
        // Compared inside EXPECT_TRUE, so a mismatch does not print thousands of raw bytes.
        EXPECT_TRUE(ReadBytes(s->BackupPath() + side) == bytes) << "backup" << side;
    }

    // The new save works and the next open finds nothing wrong.
    const auto backups = FilesWith(dir_.path(), ".corrupt-");
    EXPECT_TRUE(s->SetInt("laps", 4));
    s.reset();
    Log::Clear();
    auto again = SqliteStore::Open(path);
    EXPECT_EQ(again->OpenResult(), StoreOpenResult::Opened);
    EXPECT_EQ(again->GetInt("laps"), 4);
    EXPECT_TRUE(Warnings().empty());
    // The same list as before means that the second open made no further backup.
    EXPECT_EQ(FilesWith(dir_.path(), ".corrupt-"), backups);
}

const DamageCase kDamageCases[] = {
    {"Truncated",
     [](const std::string& p) {
         std::string bytes = ValidSave(p, 200);
         // A save is a whole number of pages, so half its size plus 100 bytes cuts it in the
         // middle of a page.
         WriteBytes(p, bytes.substr(0, bytes.size() / 2 + 100));
     },
     "malformed"},
    {"RandomBytes", [](const std::string& p) { WriteBytes(p, RandomBytes(8192, 7)); },
     "not a database"},
    {"RandomBytesWithSideFiles",
     [](const std::string& p) {
         // The side files are damaged as well; the test expects them beside the backup under its
         // name, byte for byte.
         WriteBytes(p, RandomBytes(8192, 8));
         WriteBytes(p + "-wal", RandomBytes(5000, 9));
         WriteBytes(p + "-shm", RandomBytes(32768, 10));
     },
     "not a database"},
    {"TextFile", [](const std::string& p) { WriteBytes(p, "volume=7\nname=kerb\n"); },
     "not a database"},
    {"HeaderOfAnotherSqliteVersion",
     [](const std::string& p) {
         std::string bytes = ValidSave(p, 3);
         bytes[18] = 9;  // file format versions SQLite does not know
         bytes[19] = 9;
         WriteBytes(p, bytes);
     },
     "'"},
    {"PageOverwritten",
     [](const std::string& p) {
         std::string bytes = ValidSave(p, 200);
         std::string junk = RandomBytes(4096, 11);
         // Replaces the third page, bytes 8192 to 12287, and leaves the header valid, so the
         // damage is not in the first bytes of the file.
         bytes.replace(4096 * 2, 4096, junk);
         WriteBytes(p, bytes);
     },
     "'"},
    {"TableOfWrongShape",
     [](const std::string& p) {
         // A valid database whose table has the right name but other columns; SQLite itself finds
         // no fault in it.
         Sql(p, "CREATE TABLE settings(name TEXT, v); INSERT INTO settings VALUES('a', 1)");
     },
     "wrong shape"},
    {"AnotherProgramsDatabase",
     [](const std::string& p) { Sql(p, "CREATE TABLE scores(player TEXT, points INT)"); },
     "no settings"},
};

INSTANTIATE_TEST_SUITE_P(Classes, SqliteDamageTest, testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteStoreTest, BackupsNeverReplaceOlderOnes) {
    const std::time_t t = 1766480100;
    std::vector<std::string> backups;
    for (int i = 0; i < 3; ++i) {
        WriteBytes(path_, fmt::format("damage number {}", i));
        // Each round uses the same time, so the backup names would collide. The second and third
        // must get the endings -2 and -3, and the older files must keep their own content.
        auto s = SqliteStore::Open(path_, Dated(t));
        ASSERT_EQ(s->OpenResult(), StoreOpenResult::Recovered);
        backups.push_back(s->BackupPath());
    }
    EXPECT_EQ(backups[1], backups[0] + "-2");
    EXPECT_EQ(backups[2], backups[0] + "-3");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadBytes(backups[i]), fmt::format("damage number {}", i));
}

TEST_F(SqliteStoreTest, ValuesOfTheWrongStoredTypeReadAsDefaultsAndTheRestLoads) {
    // Makes a save with the right table and no keys, into which the rows below are then inserted
    // by hand.
    ValidSave(path_, 0);
    Sql(path_,
        "INSERT INTO settings VALUES"
        "('good.int', 0, 12), ('good.text.int', 0, '-4'), ('good.float', 1, '0.5'),"
        "('good.real', 1, 0.25), ('good.string', 2, 'ok'),"
        "('bad.int.text', 0, 'twelve'), ('bad.int.range', 0, 5000000000), ('bad.int.real', 0, 1.5),"
        "('bad.float.text', 1, '1.5x'), ('bad.float.blob', 1, x'00ff'), ('bad.float.huge', 1, "
        "1e300),"
        "('bad.string.int', 2, 5), ('bad.string.null', 2, NULL), ('bad.type', 7, 'x'),"
        "('bad.type.text', 'int', 3)");
    // Text holding a whole number counts as an int and a stored real as a float. The bad rows fail
    // for different reasons: 5000000000 is above the largest int, 2147483647; 1e300 is above the
    // largest float, about 3.4e38; 1.5 is not whole; 1.5x has text left over.
    auto s = SqliteStore::Open(path_);
    EXPECT_EQ(s->OpenResult(), StoreOpenResult::Opened);
    EXPECT_TRUE(FilesWith(dir_.path(), ".corrupt-").empty());
    EXPECT_EQ(s->GetInt("good.int"), 12);
    EXPECT_EQ(s->GetInt("good.text.int"), -4);
    EXPECT_EQ(s->GetFloat("good.float"), 0.5f);
    EXPECT_EQ(s->GetFloat("good.real"), 0.25f);
    EXPECT_EQ(s->GetString("good.string"), "ok");
    // Counted in the loop, so the number expected in the warning follows the list of keys: here
    // "10 unreadable".
    int bad = 0;
    for (const char* key :
         {"bad.int.text", "bad.int.range", "bad.int.real", "bad.float.text", "bad.float.blob",
          "bad.float.huge", "bad.string.int", "bad.string.null", "bad.type", "bad.type.text"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(s->HasKey(key));
        EXPECT_EQ(s->GetInt(key, -1), -1);
        EXPECT_EQ(s->GetFloat(key, -1.0f), -1.0f);
        EXPECT_EQ(s->GetString(key, "d"), "d");
        ++bad;
    }
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("'" + path_ + "'"), std::string::npos);
    EXPECT_NE(Warnings()[0].find(fmt::format("{} unreadable", bad)), std::string::npos)
        << Warnings()[0];
    // Writing a bad key replaces its row.
    EXPECT_TRUE(s->SetInt("bad.type", 1));
    // Closed and opened again, so the value is read from the replaced row and not from memory.
    s.reset();
    EXPECT_EQ(SqliteStore::Open(path_)->GetInt("bad.type"), 1);
}

// ---- The file cannot be used: memory only, the file untouched, one warning ----

struct UnusableCase {
    const char* name;
    // Prepares the folder and returns the path to open; runs with the test's privileges.
    std::function<std::string(const TempDir& dir, FaultVfs& vfs)> make;
    const char* problem;
    bool keepsValues;  // an existing save could still be read
};

void PrintTo(const UnusableCase& c, std::ostream* os) {
    *os << c.name;
}

class SqliteUnusableTest : public StoreTest, public testing::WithParamInterface<UnusableCase> {};

TEST_P(SqliteUnusableTest, FallsBackToMemoryAndLeavesTheFileAlone) {
    // The layer's name includes the case's name, so each case registers a separate one.
    FaultVfs vfs(std::string("kerb-fault-") + GetParam().name);
    fs::permissions(dir_.path(), fs::perms::all);  // the unprivileged child may write here
    const std::string path = GetParam().make(dir_, vfs);
    // The marker stands for a file that does not exist, so the later comparison also catches one
    // that was created.
    const std::string before = fs::exists(path) ? ReadBytes(path) : "<none>";
    const auto files = FilesBesidesSqliteIndex(dir_.path());
    // Preparation is done by now. The open itself runs without root, as root would pass the
    // permission checks that these cases rely on.
    AsUnprivileged([&] {
        std::string error;
        auto s = SqliteStore::Open(path, Through(vfs), &error);
        EXPECT_EQ(s->OpenResult(), StoreOpenResult::MemoryOnly);
        EXPECT_FALSE(s->Durable());
        ASSERT_EQ(Warnings().size(), 1u);
        EXPECT_EQ(error, Warnings()[0]);
        EXPECT_NE(error.find("'" + path + "'"), std::string::npos) << error;
        EXPECT_NE(error.find(GetParam().problem), std::string::npos) << error;
        // ExistingSave stores laps as 3, so that value must appear when the old save could be
        // read, and the default otherwise.
        EXPECT_EQ(s->GetInt("laps", -1), GetParam().keepsValues ? 3 : -1);

        // Play goes on in memory, quietly.
        EXPECT_FALSE(s->SetInt("laps", 5));
        // False means that the value was not saved. The reads below show that it still took effect
        // in memory.
        EXPECT_FALSE(s->SetString("name", "kerb"));
        EXPECT_FALSE(s->DeleteKey("name"));
        EXPECT_EQ(s->GetInt("laps"), 5);
        EXPECT_FALSE(s->HasKey("name"));
        EXPECT_FALSE(s->Checkpoint());
        s.reset();
        // The refused writes and the close add nothing to the single warning from the open.
        EXPECT_EQ(Warnings().size(), 1u);
    });
    // Checked in the parent after the body has finished, so the effects of closing the store are
    // included.
    EXPECT_TRUE((fs::exists(path) ? ReadBytes(path) : "<none>") == before);
    EXPECT_EQ(FilesBesidesSqliteIndex(dir_.path()), files);
}

std::string ExistingSave(const TempDir& dir) {
    auto path = dir / "save.db";
    // The temporary store closes at the end of this statement, so the save is complete when the
    // path is returned.
    SqliteStore::Open(path)->SetInt("laps", 3);
    return path;
}

const UnusableCase kUnusableCases[] = {
    {"ReadOnlyFolderNewSave",
     [](const TempDir& d, FaultVfs&) {
         // The folder can be listed and entered but not written. The rights of others matter when
         // the body runs as nobody, the owner's when the test runs without root.
         fs::permissions(d.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
         return d / "save.db";
     },
     "unable to open", false},
    {"ReadOnlyFolderDamagedSave",
     [](const TempDir& d, FaultVfs&) {
         WriteBytes(d / "save.db", "not a save at all");
         fs::permissions(d.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
         return d / "save.db";
     },
     "cannot be moved aside", false},
    {"WriteProtectedSave",
     [](const TempDir& d, FaultVfs&) {
         auto p = ExistingSave(d);
         // The folder stays writable and only the file is protected, so the save can be read but
         // not changed.
         fs::permissions(p, fs::perms::owner_read | fs::perms::others_read);
         return p;
     },
     "read-only", true},
    {"FolderCannotBeCreated",
     [](const TempDir& d, FaultVfs&) {
         // A plain file stands where a folder is needed, so creating the folder fails whatever the
         // permissions are.
         WriteBytes(d / "file", "a file where a folder should be");
         return d / "file/save.db";
     },
     "folder", false},
    {"OpenFails",
     [](const TempDir& d, FaultVfs& vfs) {
         // Fails from the first open onward, so trying again does not help.
         vfs.Fail(FaultOp::Open, 1, FaultMode::ForGood);
         return d / "save.db";
     },
     "unable to open", false},
    {"ReadsFail",
     [](const TempDir& d, FaultVfs& vfs) {
         auto p = ExistingSave(d);
         // The save was made without the fault layer, so it is whole; the error comes from reading
         // it.
         vfs.Fail(FaultOp::Read, 1, FaultMode::ForGood);
         return p;
     },
     "I/O error", false},
    {"DiskFullNewSave",
     [](const TempDir& d, FaultVfs& vfs) {
         // No bytes are left from the start, so the new file cannot be laid out.
         vfs.SetFreeBytes(0);
         return d / "save.db";
     },
     "full", false},
};

INSTANTIATE_TEST_SUITE_P(Classes, SqliteUnusableTest, testing::ValuesIn(kUnusableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Failing writes: the durable value stays, the new one lives in memory ----

TEST_F(SqliteStoreTest, FullDiskFailsWritesAndKeepsTheLastSavedValue) {
    FaultVfs vfs("kerb-fault-full");
    // Creates save.db in the test's folder, the same file as path_, with laps at 3.
    ExistingSave(dir_);
    {
        auto s = SqliteStore::Open(path_, Through(vfs));
        ASSERT_TRUE(s->Durable());
        // The disk fills up after the open, so the store starts durable and fails at its writes.
        vfs.SetFreeBytes(0);
        EXPECT_FALSE(s->SetInt("laps", 4));
        EXPECT_FALSE(s->SetString("name", std::string(10000, 'n')));
        EXPECT_EQ(s->GetInt("laps"), 4);
        EXPECT_TRUE(s->HasPendingWrites());
        ASSERT_EQ(Warnings().size(), 1u);  // once per run of failures, not once per write
        EXPECT_NE(Warnings()[0].find("'" + path_ + "'"), std::string::npos);
        EXPECT_NE(Warnings()[0].find("full"), std::string::npos) << Warnings()[0];
    }
    // The disk was still full when the store closed, so a retry there could not save anything. The
    // file must be whole and hold the old value.
    EXPECT_EQ(Sql(path_, "PRAGMA integrity_check"), "ok");
    auto s = SqliteStore::Open(path_);
    EXPECT_EQ(s->GetInt("laps"), 3);
    EXPECT_FALSE(s->HasKey("name"));
}

TEST_F(SqliteStoreTest, AFailedWriteIsSavedWithTheNextOneThatSucceeds) {
    FaultVfs vfs("kerb-fault-retry");
    {
        auto s = SqliteStore::Open(path_, Through(vfs));
        s->SetInt("laps", 1);
        vfs.Fail(FaultOp::Write, 1, FaultMode::ForGood);
        EXPECT_FALSE(s->SetInt("laps", 2));
        // On a healthy store, deleting an absent key reports success. Here it reports false, while
        // the earlier change to laps is still unsaved.
        EXPECT_FALSE(s->DeleteKey("gone"));
        EXPECT_FALSE(s->SetFloat("volume", 0.5f));
        vfs.Clear();
        // The first write after the fault is lifted also carries laps and volume, which were
        // waiting, so nothing stays pending.
        EXPECT_TRUE(s->SetString("name", "kerb"));
        EXPECT_FALSE(s->HasPendingWrites());
        EXPECT_EQ(Warnings().size(), 1u);
        ASSERT_FALSE(Log::Lines().empty());
        EXPECT_EQ(Log::Lines().back().text, "settings: saving to '" + path_ + "' works again");
    }
    auto s = SqliteStore::Open(path_);
    EXPECT_EQ(s->GetInt("laps"), 2);
    EXPECT_EQ(s->GetFloat("volume"), 0.5f);
    EXPECT_EQ(s->GetString("name"), "kerb");
}

TEST_F(SqliteStoreTest, AGroupIsOneTransactionAndAFailedOneIsToldAndKept) {
    FaultVfs vfs("kerb-fault-group");
    {
        auto s = SqliteStore::Open(path_, Through(vfs));
        ASSERT_TRUE(s->Durable());
        {
            StoreWriteGroup group(*s);
            s->SetInt("money", 7);
            s->SetString("check", "seven");
            // Nothing reaches the file before the group ends: a kill here leaves neither.
            EXPECT_EQ(Sql(path_, "SELECT count(*) FROM settings"), "0");
        }
        // Commit was not called here; the group's destructor ended the transaction.
        EXPECT_EQ(Sql(path_, "SELECT count(*) FROM settings"), "2");

        vfs.SetFreeBytes(0);
        StoreWriteGroup group(*s);
        // Inside a group the writes report true even on a full disk. The failure shows when the
        // group is committed, so callers must check that result.
        EXPECT_TRUE(s->SetInt("money", 1007));
        EXPECT_TRUE(s->SetString("check", std::string(20000, 'c')));
        EXPECT_FALSE(group.Commit());
        ASSERT_EQ(Warnings().size(), 1u);
        EXPECT_TRUE(s->HasPendingWrites());
        EXPECT_TRUE(s->HadWriteFailures());
        EXPECT_EQ(s->GetInt("money"), 1007);
        // Passing no value lifts the limit on free space.
        vfs.SetFreeBytes(std::nullopt);
        EXPECT_TRUE(s->SetInt("laps", 1));  // the next write takes the group along
        EXPECT_FALSE(s->HasPendingWrites());
    }
    auto s = SqliteStore::Open(path_);
    EXPECT_EQ(s->GetInt("money"), 1007);
    EXPECT_EQ(s->GetString("check").size(), 20000u);
}

TEST_F(SqliteStoreTest, OneGameHoldsASaveAndAKilledHolderLetsGo) {
    std::string error;
    pid_t holder = 0;
    {
        auto lock = SaveLock::Acquire(path_, &error);
        ASSERT_TRUE(lock) << error;
        EXPECT_EQ(lock->Path(), path_ + ".lock");
        // A second request fails even within the same process, and it names the holder.
        EXPECT_FALSE(SaveLock::Acquire(path_, &error, &holder));
        EXPECT_EQ(holder, getpid());
        EXPECT_NE(error.find("in use by another game (process " + std::to_string(getpid()) + ")"),
                  std::string::npos)
            << error;
    }
    EXPECT_FALSE(fs::exists(path_ + ".lock"));  // released and removed

    // The child reports through this pipe once it has tried to take the lock, so the parent does
    // not ask too early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string e;
        auto held = SaveLock::Acquire(path_, &e);
        char c = held ? 1 : 0;
        if (write(ready[1], &c, 1) != 1) _exit(2);
        // Keeps the lock held until the kill. SIGKILL runs no destructors, so the lock file is
        // left behind.
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 1);
    EXPECT_FALSE(SaveLock::Acquire(path_, &error, &holder));
    EXPECT_EQ(holder, child);
    kill(child, SIGKILL);
    // Waits until the process is really gone; only then is its hold on the file certain to have
    // ended.
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    // The kernel let go with the process; its lock file, left behind, is taken over.
    EXPECT_TRUE(SaveLock::Acquire(path_, &error)) << error;
}

// The sweeps below trust the fault counter to hit exactly the call they name.
TEST(FaultVfs, FailsTheCallItNamesOnceOrForGood) {
    FaultVfs vfs("kerb-fault-rules");
    // Asks the rule about a number of calls and draws the answers: x for a call that fails, a dot
    // for one that passes.
    auto pattern = [&](int calls) {
        std::string out;
        for (int i = 0; i < calls; ++i)
            out += vfs.ShouldFail(FaultOp::Write) ? 'x' : '.';
        return out;
    };
    vfs.Fail(FaultOp::Write, 3, FaultMode::Once);
    // Calls are counted from the moment the rule is set, starting at 1.
    EXPECT_EQ(pattern(5), "..x..");
    vfs.Fail(FaultOp::Write, 2, FaultMode::ForGood);
    EXPECT_EQ(pattern(4), ".xxx");
    EXPECT_FALSE(vfs.ShouldFail(FaultOp::Sync));  // rules are per operation
    vfs.Fail(FaultOp::Write, 3, FaultMode::Once);
    EXPECT_EQ(pattern(1), ".");
    vfs.ResetCounts();  // the rule still names the same call
    // One call was made before the reset, so the third call of the rule is the second one here.
    EXPECT_EQ(pattern(4), ".x..");
    vfs.Clear();
    EXPECT_EQ(pattern(3), "...");
    // Of the five failures drawn above, only the one after the last reset is expected in the
    // count.
    EXPECT_EQ(vfs.Failures(), 1);
}

// A copy of the files as they are now: what a crash at this moment would leave.
std::string Snapshot(const std::string& path, const TempDir& into) {
    // The shared-memory file is not copied: it is an index that SQLite rebuilds from the log. The
    // copy goes to another folder, so opening it does not touch the original.
    std::string copy = into / "snapshot.db";
    for (const char* side : {"", "-wal"}) {
        if (fs::exists(path + side)) {
            fs::copy_file(path + side, copy + side, fs::copy_options::overwrite_existing);
        }
    }
    return copy;
}

// Every write and every sync of one save, failed in turn, in the middle of a session and as
// its first save (which also starts a new WAL). The save reports the failure and the new value
// lives on in memory. A crash right then leaves the file whole: after a failed write it holds
// the value from before; after a failed sync the bytes did reach the file, so it may hold
// either value, never a mix. A transient fault is healed by the retry at close.
TEST_F(SqliteStoreTest, EachFailedWriteOrSyncOfASaveLeavesTheFileWhole) {
    FaultVfs vfs("kerb-fault-sweep");
    // Syncing at every write puts a sync on the write path to fail; the default mode syncs
    // at checkpoints only.
    auto prepare = [&](const std::string& path, bool firstOfSession) {
        // Leaves laps at 1 and car at red. For the first save of a session the store is closed and
        // opened again, so the next write has to start a new log.
        auto s = SqliteStore::Open(path, Through(vfs, StoreSync::EveryWrite));
        EXPECT_TRUE(s->SetInt("laps", 1));
        EXPECT_TRUE(s->SetString("car", "red"));
        if (firstOfSession) {
            s.reset();
            s = SqliteStore::Open(path, Through(vfs, StoreSync::EveryWrite));
        }
        return s;
    };
    // One way of failing and what the file may hold afterwards: whether the new value can already
    // be there at the crash, and what laps must be after the store has closed.
    struct Sweep {
        FaultOp op;
        FaultMode mode;
        const char* name;
        bool newValueMayReachFile;
        int valueAfterClose;  // 0: either
    };
    // A fault that happens once is over by the time the store closes, so the retry saves 2. Writes
    // that keep failing leave 1. Syncs that keep failing leave either value, since the bytes may
    // have arrived.
    const Sweep sweeps[] = {{FaultOp::Write, FaultMode::Once, "write once", false, 2},
                            {FaultOp::Write, FaultMode::ForGood, "write for good", false, 1},
                            {FaultOp::Sync, FaultMode::Once, "sync once", true, 2},
                            {FaultOp::Sync, FaultMode::ForGood, "sync for good", true, 0}};
    for (bool firstOfSession : {false, true}) {
        for (const Sweep& sweep : sweeps) {
            SCOPED_TRACE(fmt::format("{}, {}", sweep.name,
                                     firstOfSession ? "first save of a session" : "later save"));
            // A run without faults counts how many calls of this kind the one save makes. The loop
            // below then fails each of them, numbered from 1.
            int calls = 0;
            {
                TempDir probe;
                auto s = prepare(probe / "save.db", firstOfSession);
                vfs.ResetCounts();
                ASSERT_TRUE(s->SetInt("laps", 2));
                calls = vfs.Calls(sweep.op);
            }
            // Without any calls the loop would be empty and the sweep would pass without testing
            // anything.
            ASSERT_GT(calls, 0);
            for (int k = 1; k <= calls; ++k) {
                SCOPED_TRACE(fmt::format("call {} of {}", k, calls));
                TempDir d, crash;
                const std::string path = d / "save.db";
                std::string snapshot;
                {
                    auto s = prepare(path, firstOfSession);
                    Log::Clear();
                    // Set after the preparation, so call k is counted from the start of the save
                    // under test.
                    vfs.Fail(sweep.op, k, sweep.mode);
                    EXPECT_FALSE(s->SetInt("laps", 2));
                    EXPECT_EQ(s->GetInt("laps"), 2);
                    ASSERT_EQ(Warnings().size(), 1u);
                    EXPECT_NE(Warnings()[0].find("'" + path + "'"), std::string::npos);
                    // Copied while the store is still open, before the retry at close can repair
                    // anything.
                    snapshot = Snapshot(path, crash);
                }
                // Lifted after the store has closed, so a lasting fault also hits the retry made
                // there.
                vfs.Clear();
                for (const std::string& p : {snapshot, path}) {
                    SCOPED_TRACE(p == snapshot ? "crash after the failed save" : "after close");
                    auto s = SqliteStore::Open(p);
                    EXPECT_EQ(s->OpenResult(), StoreOpenResult::Opened);
                    EXPECT_EQ(s->GetString("car"), "red");
                    int laps = s->GetInt("laps");
                    if (p == snapshot) {
                        EXPECT_TRUE(laps == 1 || (sweep.newValueMayReachFile && laps == 2)) << laps;
                    } else if (sweep.valueAfterClose > 0) {
                        EXPECT_EQ(laps, sweep.valueAfterClose);
                    } else {
                        EXPECT_TRUE(laps == 1 || laps == 2) << laps;
                    }
                    // The store is closed before a plain connection checks the same file.
                    s.reset();
                    EXPECT_EQ(Sql(p, "PRAGMA integrity_check"), "ok");
                }
            }
        }
    }
}

// Every write, sync and open while a new save is created, failed in turn: the game starts,
// in memory if it must, and the next start finds a usable file, never one it takes for damage.
TEST_F(SqliteStoreTest, FaultsWhileCreatingASaveNeverLeaveADamagedFile) {
    FaultVfs vfs("kerb-fault-create");
    for (FaultOp op : {FaultOp::Open, FaultOp::Write, FaultOp::Sync}) {
        int calls = 0;
        {
            TempDir probe;
            vfs.ResetCounts();
            // The temporary store opens and closes in this statement, so the count covers both,
            // and so does the sweep.
            SqliteStore::Open(probe / "save.db", Through(vfs));
            calls = vfs.Calls(op);
        }
        ASSERT_GT(calls, 0);
        for (FaultMode mode : {FaultMode::Once, FaultMode::ForGood}) {
            for (int k = 1; k <= calls; ++k) {
                SCOPED_TRACE(
                    fmt::format("op {} mode {} call {} of {}", int(op), int(mode), k, calls));
                TempDir d;
                const std::string path = d / "save.db";
                Log::Clear();
                // Set before the open, so the fault can hit any step of creating the file.
                vfs.Fail(op, k, mode);
                {
                    auto s = SqliteStore::Open(path, Through(vfs));
                    EXPECT_LE(Warnings().size(), 1u);
                    // There must be a warning exactly when the store fell back to memory. A fault
                    // that the store gets over is not reported.
                    EXPECT_EQ(Warnings().empty(), s->Durable());
                    // The result is ignored, since the fault may or may not allow the save; the
                    // value must be readable either way.
                    s->SetInt("laps", 5);
                    EXPECT_EQ(s->GetInt("laps"), 5);
                }
                vfs.Clear();
                Log::Clear();
                auto s = SqliteStore::Open(path);
                // Depending on how far the first start came, the next one creates the save or
                // opens it. Recovered would mean that a half-made file was taken for damage.
                EXPECT_TRUE(s->OpenResult() == StoreOpenResult::Created ||
                            s->OpenResult() == StoreOpenResult::Opened)
                    << int(s->OpenResult()) << " " << (Warnings().empty() ? "" : Warnings()[0]);
                EXPECT_TRUE(s->SetInt("laps", 6));
                s.reset();
                EXPECT_EQ(Sql(path, "PRAGMA integrity_check"), "ok");
                // No backup may appear: a save interrupted while it was being created has nothing
                // to move aside.
                EXPECT_TRUE(FilesWith(d.path(), ".corrupt-").empty());
            }
        }
    }
}

}  // namespace
}  // namespace kerb
