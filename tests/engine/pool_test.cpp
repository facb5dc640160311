#include "engine/core/pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace kerb::detail {
namespace {

// The memory figures subtract the pool's idle bytes: they must follow every block handed out
// and given back, reused or carved from a new slab. Under AddressSanitizer the pool passes
// every block through, and nothing is ever idle.
TEST(Pool, IdleBytesFollowEveryBlockHandedOutAndGivenBack) {
    const std::size_t before = PoolIdleBytes();
    std::vector<void*> blocks;
    for (int i = 0; i < 5000; ++i)  // past one slab
        blocks.push_back(PoolAllocate(100));
    const std::size_t carved = PoolIdleBytes();
    for (void* b : blocks)
        PoolFree(b, 100);
    const std::size_t freed = PoolIdleBytes();
    if (freed == 0) GTEST_SKIP() << "the pool passes blocks through in this build";
    EXPECT_GE(freed - carved, 5000u * 100);  // each block at least its size
    EXPECT_LE(freed - carved, 5000u * 128);  // and at most its size class
    for (void*& b : blocks)
        b = PoolAllocate(100);  // all from the free list: no new slab
    EXPECT_EQ(PoolIdleBytes(), carved);
    for (void* b : blocks)
        PoolFree(b, 100);
    EXPECT_EQ(PoolIdleBytes(), freed);
    EXPECT_GE(freed, before);
    void* big = PoolAllocate(4096);  // past the largest class: the heap's, not the pool's
    EXPECT_EQ(PoolIdleBytes(), freed);
    PoolFree(big, 4096);
}

}  // namespace
}  // namespace kerb::detail
