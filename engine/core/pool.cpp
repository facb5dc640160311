#include "engine/core/pool.h"

#include <functional>
#include <mutex>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define KERB_POOL_PASSTHROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KERB_POOL_PASSTHROUGH 1
#endif
#endif

namespace kerb::detail {

#ifdef KERB_POOL_PASSTHROUGH

void* PoolAllocate(std::size_t size) {
    return ::operator new(size);
}
void PoolFree(void* p, std::size_t) noexcept {
    ::operator delete(p);
}
std::size_t PoolIdleBytes() {
    return 0;
}

#else

namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kMaxBlock = 1024;  // larger ones go to operator new
constexpr std::size_t kClasses = kMaxBlock / kAlign;
constexpr std::size_t kSlab = 256 * 1024;
constexpr std::size_t kLine = 64;

struct FreeBlock {
    FreeBlock* next;
};

// Freed blocks wait in `fresh` in the order they came back; once `ready` runs out they are
// sorted into it by address. A world made after another's teardown then gets its blocks in
// address order, as the first one did, not scattered the way the teardown freed them.
struct FreeList {
    FreeBlock* ready = nullptr;  // lowest address first
    FreeBlock* fresh = nullptr;
};

struct Pool {
    std::mutex mutex;  // the engine is single-threaded; tools and tests may not be
    FreeList free[kClasses];
    char* cur = nullptr;
    char* end = nullptr;
    std::size_t idle = 0;
};

Pool& ThePool() {
    static Pool* pool = new Pool;  // never destroyed: blocks may be freed during static teardown
    return *pool;
}

std::size_t ClassOf(std::size_t size) {
    return (size + kAlign - 1) / kAlign - 1;
}

FreeBlock* Merge(FreeBlock* a, FreeBlock* b) {
    FreeBlock head{nullptr};
    FreeBlock* tail = &head;
    while (a && b) {
        FreeBlock*& low = std::less<>()(a, b) ? a : b;
        tail = tail->next = low;
        low = low->next;
    }
    tail->next = a ? a : b;
    return head.next;
}

// Bottom-up merge sort of a singly linked list by address: no memory beyond the blocks.
FreeBlock* SortByAddress(FreeBlock* list) {
    FreeBlock* runs[64] = {};  // runs[i]: a sorted run of 2^i blocks, or none
    while (list) {
        FreeBlock* run = list;
        list = list->next;
        run->next = nullptr;
        std::size_t i = 0;
        for (; runs[i]; ++i) {
            run = Merge(runs[i], run);
            runs[i] = nullptr;
        }
        runs[i] = run;
    }
    FreeBlock* out = nullptr;
    for (FreeBlock* run : runs)
        if (run) out = out ? Merge(run, out) : run;
    return out;
}

}  // namespace

void* PoolAllocate(std::size_t size) {
    if (size == 0) size = 1;
    if (size > kMaxBlock) return ::operator new(size);
    std::size_t k = ClassOf(size);
    Pool& p = ThePool();
    std::lock_guard lock(p.mutex);
    std::size_t bytes = (k + 1) * kAlign;
    FreeList& f = p.free[k];
    if (!f.ready && f.fresh) f.ready = SortByAddress(std::exchange(f.fresh, nullptr));
    if (FreeBlock* b = f.ready) {
        f.ready = b->next;
        p.idle -= bytes;
        return b;
    }
    if (std::size_t(p.end - p.cur) < bytes) {
        // The rest of the old slab is left unused: slabs are large and blocks small.
        // On a cache line: a 64-byte component then reads as one line, not two.
        p.cur = static_cast<char*>(::operator new(kSlab, std::align_val_t(kLine)));
        p.end = p.cur + kSlab;
        p.idle += kSlab;
    }
    p.idle -= bytes;
    void* out = p.cur;
    p.cur += bytes;
    return out;
}

void PoolFree(void* ptr, std::size_t size) noexcept {
    if (!ptr) return;
    if (size == 0) size = 1;
    if (size > kMaxBlock) {
        ::operator delete(ptr);
        return;
    }
    Pool& p = ThePool();
    std::lock_guard lock(p.mutex);
    auto* b = static_cast<FreeBlock*>(ptr);
    std::size_t k = ClassOf(size);
    b->next = p.free[k].fresh;
    p.free[k].fresh = b;
    p.idle += (k + 1) * kAlign;
}

std::size_t PoolIdleBytes() {
    Pool& p = ThePool();
    std::lock_guard lock(p.mutex);
    return p.idle;
}

#endif

}  // namespace kerb::detail
