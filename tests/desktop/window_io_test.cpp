// Lines shown over the game (the scene checker's errors) are broken to fit the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/window_io.h"

namespace kerb::desktop {
namespace {

TEST(WrapLines, BreaksAtSpacesThenInsideLongWordsKeepingTheIndent) {
    auto width = [](const std::string& s) { return 10.0f * float(s.size()); };  // 10 a letter
    struct Case {
        const char* name;
        std::vector<std::string> in, out;
    } cases[] = {
        {"fits", {"short line"}, {"short line"}},
        {"at spaces", {"one two three four"}, {"one two", "three four"}},
        {"a long path", {"/a/very/long/path"}, {"/a/very/lo", "ng/path"}},
        {"indent kept", {"  one two three"}, {"  one two", "  three"}},
        {"words then a path", {"at /scenes/garage.json"}, {"at", "/scenes/ga", "rage.json"}},
        {"blank line", {"", "  "}, {"", "  "}},
    };
    for (auto& c : cases)
        EXPECT_EQ(WrapLines(c.in, 100, width), c.out) << c.name;
}

}  // namespace
}  // namespace kerb::desktop
