#include "engine/core/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace kerb::detail {
namespace {

// The pool's idle bytes follow every block handed out and given back, reused or carved from
// a new slab. Under AddressSanitizer the pool passes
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

// A world torn down frees its blocks in no useful order; the next world must still get them
// back in address order, or its walks hop around memory.
TEST(Pool, BlocksFreedInAnyOrderComeBackInAddressOrder) {
    constexpr std::size_t kSize = 1000, kCount = 3000;  // more than earlier tests left free
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < kCount; ++i)
        blocks.push_back(PoolAllocate(kSize));
    std::vector<void*> scrambled = blocks;
    std::shuffle(scrambled.begin(), scrambled.end(), std::mt19937(7));
    for (void* b : scrambled)
        PoolFree(b, kSize);
    if (PoolIdleBytes() == 0) GTEST_SKIP() << "the pool passes blocks through in this build";
    std::vector<void*> again;
    for (std::size_t i = 0; i < kCount; ++i)
        again.push_back(PoolAllocate(kSize));
    EXPECT_TRUE(std::is_sorted(again.begin(), again.end(), std::less<>()));
    std::sort(blocks.begin(), blocks.end(), std::less<>());
    EXPECT_EQ(again, blocks);  // the same blocks: none lost or handed out twice
    for (void* b : again)
        PoolFree(b, kSize);
}

}  // namespace
}  // namespace kerb::detail
