// --watch: a scene file saved while the game runs is checked; a good one is used at the
// next load, a faulty one is told and the last good one stays in use.
#include "app/scene_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace kerb::app {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
    // A later stamp than the last save, whatever the file system's resolution.
    static auto stamp = fs::file_time_type::clock::now();
    stamp += std::chrono::seconds(2);
    fs::last_write_time(p, stamp);
}

std::string Scene(const std::string& object, const std::string& extra = "") {
    return R"({"scene": "Spot", "objects": [{"name": ")" + object + "\"" + extra + "}]}";
}

TEST(SceneWatchTest, FaultySaveIsToldAndTheLastGoodFileStaysInUse) {
    fs::path dir = fs::temp_directory_path() / ("kerb_watch_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Write(dir / "spot.json", Scene("First"));
    World world;
    SceneWatch watch(world, dir.string());
    ASSERT_TRUE(world.LoadSceneNow("Spot"));
    EXPECT_TRUE(world.FindAny("First"));

    Write(dir / "spot.json", Scene("Broken", R"(, "components": [{"type": "NoSuchType"}])"));
    EXPECT_TRUE(watch.Poll(world));
    ASSERT_EQ(watch.messages().size(), 2u);
    EXPECT_EQ(watch.messages()[0], "spot.json: 1 error(s), the file as saved is not used:");
    EXPECT_NE(watch.messages()[1].find("NoSuchType"), std::string::npos) << watch.messages()[1];
    EXPECT_FALSE(watch.ReloadActive(world));
    ASSERT_TRUE(world.LoadSceneNow("Spot"));
    EXPECT_TRUE(world.FindAny("First"));

    std::this_thread::sleep_for(std::chrono::milliseconds(550));  // the next look
    Write(dir / "spot.json", Scene("Second"));
    EXPECT_TRUE(watch.Poll(world));
    EXPECT_TRUE(watch.messages().empty());
    EXPECT_TRUE(watch.ReloadActive(world));
    world.Step(1.0f / 60);
    EXPECT_TRUE(world.FindAny("Second"));
    EXPECT_FALSE(world.FindAny("First"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kerb::app
