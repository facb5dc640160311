// The trace a person follows: narrowed to the categories asked for, and an object switched
// back and forth within one frame shown once, as it ended the frame.
#include "app/trace.h"

#include <cstdio>
#include <string>

#include "engine/store/settings_store.h"
#include "engine/ui/widgets.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

using TraceTest = TestWorld;

std::string Read(std::FILE* f) {
    std::rewind(f);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, f))
        out += std::string(buf).substr(12);  // without the time
    return out;
}

TEST_F(TraceTest, FoldsSwitchesWithinAFrameAndKeepsOnlyTheCategoriesAsked) {
    auto* door = Create("Door");
    auto* lamp = Create("Lamp");
    lamp->AddComponent<Text>();
    for (const char* filter : {"all", "on,off,store"}) {
        SCOPED_TRACE(filter);
        lamp->SetActive(true);
        Frames(1);
        std::FILE* out = std::tmpfile();
        {
            app::Trace trace(world, out, filter);
            door->SetActive(false);
            door->SetActive(true);
            lamp->SetActive(false);
            door->SetActive(false);
            lamp->GetComponent<Text>()->SetText("lit");
            store().SetInt("laps", 2);
            Frames(1);
            door->SetActive(true);  // a new frame: news again
        }
        std::string want = std::string(filter) == "all" ? "off       Lamp\n"
                                                          "off       Door\n"
                                                          "text      Lamp = \"lit\"\n"
                                                          "store     laps = 2\n"
                                                          "on        Door\n"
                                                        : "off       Lamp\n"
                                                          "off       Door\n"
                                                          "store     laps = 2\n"
                                                          "on        Door\n";
        EXPECT_EQ(Read(out), want);
        std::fclose(out);
    }
}

}  // namespace
}  // namespace kerb::test
