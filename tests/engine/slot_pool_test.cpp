#include "engine/core/slot_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kerb::detail {
namespace {

// Slots live in pages: items on either side of a page's edge keep their values and their
// ids as more pages come, and a freed slot's old id stops matching when it is reused.
TEST(SlotPool, SlotsKeepTheirItemsAndIdsAcrossPages) {
    SlotPool<uint64_t> pool;
    std::vector<uint32_t> ids;
    for (uint64_t i = 0; i < 5000; ++i) {
        uint32_t s = pool.Acquire();
        pool[s] = i * 7 + 1;
        ids.push_back(s);
    }
    ASSERT_EQ(pool.size(), 5001u);  // slot 0 is never handed out
    EXPECT_EQ(ids.front(), 1u);
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(ids[i], i + 1);
        ASSERT_EQ(pool[ids[i]], i * 7 + 1);
        ASSERT_TRUE(pool.Holds(ids[i], pool.gen(ids[i])));
    }
    const uint32_t edge = 1024, gen = pool.gen(edge);
    pool.Release(edge);
    EXPECT_FALSE(pool.Holds(edge, gen));
    EXPECT_EQ(pool.Acquire(), edge);
    EXPECT_NE(pool.gen(edge), gen);
    EXPECT_FALSE(pool.Holds(5001, 1)) << "past the last slot";
    EXPECT_EQ(pool[edge - 1], (edge - 2) * 7 + 1u);
    EXPECT_EQ(pool[edge + 1], edge * 7 + 1u);
}

}  // namespace
}  // namespace kerb::detail
