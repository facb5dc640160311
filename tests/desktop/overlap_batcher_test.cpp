// HUD quads are drawn in batches by shader; a batch order that draws an overlapping quad out
// of turn shows a label over the panel meant to hide it, or a button over its own label.
#include "desktop/overlap_batcher.h"

#include <gtest/gtest.h>

namespace kerb::test {
namespace {

using desktop::OverlapBatcher;

constexpr int kText = 0, kShape = 1;

UiRect At(float x, float y, float w = 10, float h = 10) {
    return {{x, y}, {x + w, y + h}};
}

TEST(OverlapBatcher, QuadsApartShareABatchOfTheirKindAndOverlappingOnesKeepTheirOrder) {
    OverlapBatcher b;
    // Buttons and their labels along a bar: two batches whatever their number.
    for (float x = 0; x < 100; x += 20) {
        EXPECT_EQ(b.Place(kShape, At(x, 0)), 0u);
        EXPECT_EQ(b.Place(kText, At(x + 2, 2, 6, 6)), 1u);
    }
    EXPECT_EQ(b.size(), 2u);
    // A panel over the third label must come after the texts...
    size_t panel = b.Place(kShape, At(40, 0, 30, 30));
    EXPECT_EQ(panel, 2u);
    EXPECT_EQ(b.kind(panel), kShape);
    // ...and its own label after it, though a text batch exists before.
    EXPECT_EQ(b.Place(kText, At(50, 10, 5, 5)), 3u);
    // A shape apart from everything since still joins the latest shape batch.
    EXPECT_EQ(b.Place(kShape, At(200, 200)), 2u);
    // Touching edges do not overlap.
    EXPECT_EQ(b.Place(kShape, At(55, 10, 5, 5)), 2u);
}

TEST(OverlapBatcher, ClearStartsAnEmptyFrame) {
    OverlapBatcher b;
    b.Place(kShape, At(0, 0));
    b.Place(kText, At(0, 0));
    b.Clear();
    EXPECT_EQ(b.size(), 0u);
    // Last frame's quads no longer block: a text at the same place starts batch 0.
    EXPECT_EQ(b.Place(kText, At(0, 0)), 0u);
    EXPECT_EQ(b.Place(kText, At(0, 0)), 0u);
    EXPECT_EQ(b.size(), 1u);
}

}  // namespace
}  // namespace kerb::test
