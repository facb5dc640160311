// Every shipped scene loads and runs 10 s of game time without a warning or an error,
// except the ones its own data calls for; and every shipped file checks clean.
#include <filesystem>
#include <map>
#include <set>

#include "engine/scene/scene_loader.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

namespace fs = std::filesystem;

std::string ScenesDir() {
    const char* src = std::getenv("KERB_SOURCE_DIR");
    return (fs::path(src ? src : KERB_TEST_SOURCE_DIR) / "scenes").string();
}

// Lines a scene's own data makes the logic write (links left empty on purpose, ...).
const std::map<std::string, std::set<std::string>> kExpected = {};

class ShippedScenes : public TestWorld, public ::testing::WithParamInterface<std::string> {};

TEST_P(ShippedScenes, LoadsAndRunsTenSecondsQuietly) {
    SceneLoadResult errors;
    SceneLoader::RegisterFolder(world, ScenesDir(), &errors);
    ASSERT_TRUE(errors.ok()) << errors.Summary();
    const std::string& name = GetParam();
    ASSERT_TRUE(world.LoadSceneNow(name)) << Log::Lines().back().text;
    // Scenes that move on by themselves (logo, loading) do so within 10 s; that is fine.
    Seconds(10);
    auto allowed = kExpected.count(name) ? kExpected.at(name) : std::set<std::string>{};
    for (auto& l : Log::Lines()) {
        if (l.level != LogLevel::Info) {
            EXPECT_TRUE(allowed.count(l.text)) << name << ": " << l.text;
        }
    }
}

std::vector<std::string> SceneNames() {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(ScenesDir(), ec))
        if (e.path().extension() == ".json" && e.path().filename() != "assets.json")
            out.push_back(SceneLoader::SceneNameOf(e.path().string()));
    std::sort(out.begin(), out.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(All, ShippedScenes, ::testing::ValuesIn(SceneNames()),
                         [](const auto& info) { return info.param; });

TEST(ShippedSceneFiles, CheckClean) {
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(ScenesDir(), ec)) {
        if (e.path().extension() != ".json") continue;
        auto r = SceneLoader::Check(e.path().string());
        EXPECT_TRUE(r.ok()) << r.Summary();
        // Nothing the window would draw as a placeholder box (a mesh or sprite without a shape).
        for (auto& w : r.warnings)
            ADD_FAILURE() << w.ToString();
    }
}

}  // namespace
}  // namespace kerb::test
