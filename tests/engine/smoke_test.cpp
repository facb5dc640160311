/*
 * Creates one object, checks it is active, then calls Frames(2).
 */
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {
TEST_F(TestWorld, Smoke) {
    auto* o = Create("a");
    EXPECT_TRUE(o->ActiveInHierarchy());
    Frames(2);
}
}  // namespace
}  // namespace kerb::test
