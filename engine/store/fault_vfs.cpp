/*
 * Wraps SQLite's default VFS in one that can refuse chosen open, read, write and sync calls and
 * imitate a disk that runs full. The constructor registers a table of Vfs functions whose pAppData
 * leads back to the FaultVfs, and VfsOpen gives each file it opens a method table of its own.
 * Calls that can be failed ask ShouldFail first, which counts them against the rules, and go on to
 * the real VFS only if it lets them. Rules, counters and free space are shared by all files opened
 * through the wrapper and guarded by one mutex.
 */
#include "engine/store/fault_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace kerb {
namespace {

// SQLite supplies raw memory of szOsFile bytes and runs no constructor, so VfsOpen has to set the
// fields before anything reads them.
struct FaultFile {
    sqlite3_file base;  // must come first: SQLite sees this struct as a sqlite3_file
    FaultVfs* owner;
    sqlite3_io_methods methods;  // per file, so that iVersion follows the wrapped file
    sqlite3_file* real;          // lives right after this struct, in the same allocation
};

// Hangs on pAppData, which is how a plain C callback gets back to the wrapped VFS and the
// FaultVfs. The constructor allocates it and the destructor frees it.
struct Shim {
    sqlite3_vfs* real;
    FaultVfs* owner;
};

Shim* ShimOf(sqlite3_vfs* vfs) {
    return static_cast<Shim*>(vfs->pAppData);
}
// Forwarded calls must pass this pointer, not the outer one, because the wrapped VFS treats its
// argument as its own file struct.
sqlite3_file* RealFile(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f)->real;
}
FaultVfs* OwnerOf(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f)->owner;
}

int FileClose(sqlite3_file* f) {
    sqlite3_file* r = RealFile(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int FileRead(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
    sqlite3_file* r = RealFile(f);
    // Refused before the real file is touched, so buf stays as the caller left it.
    if (OwnerOf(f)->ShouldFail(FaultOp::Read)) return SQLITE_IOERR_READ;
    return r->pMethods->xRead(r, buf, amt, off);
}
int FileWrite(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
    sqlite3_file* r = RealFile(f);
    FaultVfs* owner = OwnerOf(f);
    // The injected failure is tested first, so a write refused here takes nothing from the
    // simulated free space.
    if (owner->ShouldFail(FaultOp::Write)) return SQLITE_IOERR_WRITE;
    if (owner->LimitsSpace()) {
        sqlite3_int64 size = 0;
        if (r->pMethods->xFileSize(r, &size) != SQLITE_OK) return SQLITE_IOERR_FSTAT;
        // Only growth costs space. With a file of 4096 bytes, writing 4096 at offset 4096 grows it
        // by 4096, while rewriting offset 0 gives 0.
        int64_t grow = std::max<int64_t>(0, off + amt - size);
        // TakeSpace checks the limit again under its own lock, since it may have been lifted after
        // LimitsSpace returned.
        if (grow > 0 && !owner->TakeSpace(grow)) return SQLITE_FULL;
    }
    return r->pMethods->xWrite(r, buf, amt, off);
}
int FileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    sqlite3_file* r = RealFile(f);
    return r->pMethods->xTruncate(r, size);
}
int FileSync(sqlite3_file* f, int flags) {
    sqlite3_file* r = RealFile(f);
    // Earlier writes have already gone to the real file; only the flush is skipped.
    if (OwnerOf(f)->ShouldFail(FaultOp::Sync)) return SQLITE_IOERR_FSYNC;
    return r->pMethods->xSync(r, flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    sqlite3_file* r = RealFile(f);
    return r->pMethods->xFileSize(r, size);
}
int FileLock(sqlite3_file* f, int lock) {
    sqlite3_file* r = RealFile(f);
    return r->pMethods->xLock(r, lock);
}
int FileUnlock(sqlite3_file* f, int lock) {
    sqlite3_file* r = RealFile(f);
    return r->pMethods->xUnlock(r, lock);
}
int FileCheckReservedLock(sqlite3_file* f, int* out) {
    sqlite3_file* r = RealFile(f);
    return r->pMethods->xCheckReservedLock(r, out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    sqlite3_file* r = RealFile(f);
    return r->pMethods->xFileControl(r, op, arg);
}
int FileSectorSize(sqlite3_file* f) {
    sqlite3_file* r = RealFile(f);
    return r->pMethods->xSectorSize(r);
}
int FileDeviceCharacteristics(sqlite3_file* f) {
    sqlite3_file* r = RealFile(f);
    return r->pMethods->xDeviceCharacteristics(r);
}
// SQLite calls the Shm functions only when the file's iVersion is at least 2, and the fetch pair
// below only from 3.
int FileShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    sqlite3_file* r = RealFile(f);
    return r->pMethods->xShmMap(r, page, size, extend, out);
}
int FileShmLock(sqlite3_file* f, int offset, int n, int flags) {
    sqlite3_file* r = RealFile(f);
    return r->pMethods->xShmLock(r, offset, n, flags);
}
void FileShmBarrier(sqlite3_file* f) {
    sqlite3_file* r = RealFile(f);
    r->pMethods->xShmBarrier(r);
}
int FileShmUnmap(sqlite3_file* f, int deleteFlag) {
    sqlite3_file* r = RealFile(f);
    return r->pMethods->xShmUnmap(r, deleteFlag);
}
int FileFetch(sqlite3_file* f, sqlite3_int64 off, int amt, void** out) {
    sqlite3_file* r = RealFile(f);
    return r->pMethods->xFetch(r, off, amt, out);
}
int FileUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    sqlite3_file* r = RealFile(f);
    return r->pMethods->xUnfetch(r, off, p);
}

const sqlite3_io_methods kFileMethods = {
    3,
    FileClose,
    FileRead,
    FileWrite,
    FileTruncate,
    FileSync,
    FileSize,
    FileLock,
    FileUnlock,
    FileCheckReservedLock,
    FileControl,
    FileSectorSize,
    FileDeviceCharacteristics,
    FileShmMap,
    FileShmLock,
    FileShmBarrier,
    FileShmUnmap,
    FileFetch,
    FileUnfetch,
};

int VfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    Shim* shim = ShimOf(vfs);
    auto* ff = reinterpret_cast<FaultFile*>(file);
    ff->base.pMethods = nullptr;  // SQLite must not call xClose on a failed open
    ff->owner = shim->owner;
    // ff + 1 is the first byte past FaultFile; the enlarged szOsFile leaves room there for the
    // real file's struct.
    ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
    ff->real->pMethods = nullptr;
    if (shim->owner->ShouldFail(FaultOp::Open)) return SQLITE_CANTOPEN;
    int rc = shim->real->xOpen(shim->real, name, ff->real, flags, outFlags);
    // Tests the methods and not rc: an xOpen that fails may still set them, and SQLite then calls
    // xClose, which has to reach the real file.
    if (ff->real->pMethods) {
        ff->methods = kFileMethods;
        // If the wrapped file offers version 1 this gives min(1, 3) = 1, so SQLite never calls a
        // method the real table lacks.
        ff->methods.iVersion = std::min(ff->real->pMethods->iVersion, kFileMethods.iVersion);
        ff->base.pMethods = &ff->methods;
    }
    return rc;
}
int VfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    sqlite3_vfs* r = ShimOf(vfs)->real;
    return r->xDelete(r, name, syncDir);
}
int VfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    sqlite3_vfs* r = ShimOf(vfs)->real;
    return r->xAccess(r, name, flags, out);
}
int VfsFullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
    sqlite3_vfs* r = ShimOf(vfs)->real;
    return r->xFullPathname(r, name, n, out);
}
void* VfsDlOpen(sqlite3_vfs* vfs, const char* name) {
    sqlite3_vfs* r = ShimOf(vfs)->real;
    return r->xDlOpen(r, name);
}
void VfsDlError(sqlite3_vfs* vfs, int n, char* out) {
    sqlite3_vfs* r = ShimOf(vfs)->real;
    r->xDlError(r, n, out);
}
void (*VfsDlSym(sqlite3_vfs* vfs, void* h, const char* sym))(void) {
    sqlite3_vfs* r = ShimOf(vfs)->real;
    return r->xDlSym(r, h, sym);
}
void VfsDlClose(sqlite3_vfs* vfs, void* h) {
    sqlite3_vfs* r = ShimOf(vfs)->real;
    r->xDlClose(r, h);
}
int VfsRandomness(sqlite3_vfs* vfs, int n, char* out) {
    sqlite3_vfs* r = ShimOf(vfs)->real;
    return r->xRandomness(r, n, out);
}
int VfsSleep(sqlite3_vfs* vfs, int us) {
    sqlite3_vfs* r = ShimOf(vfs)->real;
    return r->xSleep(r, us);
}
int VfsCurrentTime(sqlite3_vfs* vfs, double* out) {
    sqlite3_vfs* r = ShimOf(vfs)->real;
    return r->xCurrentTime(r, out);
}
int VfsGetLastError(sqlite3_vfs* vfs, int n, char* out) {
    sqlite3_vfs* r = ShimOf(vfs)->real;
    return r->xGetLastError ? r->xGetLastError(r, n, out) : 0;
}
int VfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* r = ShimOf(vfs)->real;
    return r->xCurrentTimeInt64(r, out);
}

// Gives the op's slot in rules_ and calls_, so both arrays need an element for each FaultOp.
int Index(FaultOp op) {
    return static_cast<int>(op);
}

}  // namespace

FaultVfs::FaultVfs(std::string name) : name_(std::move(name)), vfs_(new sqlite3_vfs{}) {
    sqlite3_initialize();
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    auto* shim = new Shim{real, this};
    sqlite3_vfs& v = *vfs_;
    // Version 2 is all SQLite needs; the system-call hooks of version 3 stay with the real VFS.
    v.iVersion = 2;
    // SQLite allocates this many bytes per file: our struct followed by the real one.
    v.szOsFile = static_cast<int>(sizeof(FaultFile)) + real->szOsFile;
    v.mxPathname = real->mxPathname;
    // SQLite keeps this pointer, so name_ must not change while the VFS is registered.
    v.zName = name_.c_str();
    v.pAppData = shim;
    v.xOpen = VfsOpen;
    v.xDelete = VfsDelete;
    v.xAccess = VfsAccess;
    v.xFullPathname = VfsFullPathname;
    v.xDlOpen = VfsDlOpen;
    v.xDlError = VfsDlError;
    v.xDlSym = VfsDlSym;
    v.xDlClose = VfsDlClose;
    v.xRandomness = VfsRandomness;
    v.xSleep = VfsSleep;
    v.xCurrentTime = VfsCurrentTime;
    v.xGetLastError = VfsGetLastError;
    v.xCurrentTimeInt64 = VfsCurrentTimeInt64;
    // The 0 leaves the default VFS as it is, so another FaultVfs created later also wraps the
    // default and not this one.
    sqlite3_vfs_register(vfs_.get(), 0);
}

// Unregistering comes first, while vfs_ and name_ still exist; both are destroyed after this body
// ends.
FaultVfs::~FaultVfs() {
    sqlite3_vfs_unregister(vfs_.get());
    delete static_cast<Shim*>(vfs_->pAppData);
}

// Turns the relative k into an absolute call number: after 10 calls, k = 3 gives at = 13. A k of 0
// or less stores 0, which removes the rule for that op.
void FaultVfs::Fail(FaultOp op, int k, FaultMode mode) {
    std::lock_guard lock(mu_);
    rules_[Index(op)] = Rule{k > 0 ? calls_[Index(op)] + k : 0, mode};
}

void FaultVfs::SetFreeBytes(std::optional<int64_t> bytes) {
    std::lock_guard lock(mu_);
    freeBytes_ = bytes;
}

// The free-space limit goes together with the rules; calls_ and failures_ are kept.
void FaultVfs::Clear() {
    std::lock_guard lock(mu_);
    for (Rule& r : rules_)
        r = Rule{};
    freeBytes_.reset();
}

int FaultVfs::Calls(FaultOp op) const {
    std::lock_guard lock(mu_);
    return calls_[Index(op)];
}

int FaultVfs::Failures() const {
    std::lock_guard lock(mu_);
    return failures_;
}

void FaultVfs::ResetCounts() {
    std::lock_guard lock(mu_);
    // Rules keep pointing at the same future call; one that fired for good stays on.
    for (int i = 0; i < 4; ++i) {
        Rule& r = rules_[i];
        // Still to come: with at = 13 and 10 calls made, at becomes 3, the same call on the new
        // count.
        if (r.at > calls_[i]) {
            r.at -= calls_[i];
        } else if (r.at > 0) {
            // Already reached: ForGood restarts at 1 so that the very next call fails, and Once is
            // spent.
            r.at = r.mode == FaultMode::ForGood ? 1 : 0;
        }
        calls_[i] = 0;
    }
    failures_ = 0;
}

// The count goes up before the rule is tested, so refused calls are numbered too. With at = 3,
// Once fails call 3 only, and ForGood fails call 3 and those after it.
bool FaultVfs::ShouldFail(FaultOp op) {
    std::lock_guard lock(mu_);
    int n = ++calls_[Index(op)];
    const Rule& r = rules_[Index(op)];
    // The r.at > 0 test matters for a ForGood rule with at = 0, where n > r.at would otherwise
    // fail every call.
    bool fail = r.at > 0 && (n == r.at || (r.mode == FaultMode::ForGood && n > r.at));
    if (fail) ++failures_;
    return fail;
}

// Takes the whole amount or nothing. With 100 bytes left, a growth of 150 is refused and counted
// as a failure, and a later growth of 100 still fits and leaves 0.
bool FaultVfs::TakeSpace(int64_t grow) {
    std::lock_guard lock(mu_);
    if (!freeBytes_) return true;
    if (*freeBytes_ < grow) {
        ++failures_;
        return false;
    }
    *freeBytes_ -= grow;
    return true;
}

bool FaultVfs::LimitsSpace() const {
    std::lock_guard lock(mu_);
    return freeBytes_.has_value();
}

}  // namespace kerb
