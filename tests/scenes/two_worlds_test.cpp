// Several worlds in one process (several cities side by side): each resolves its own
// handles and tears down on its own, whichever is current and whichever goes first.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/game_controller.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/scene_loader.h"

namespace kerb::test {
namespace {

std::string ScenesDir() {
    const char* src = std::getenv("KERB_SOURCE_DIR");
    return (std::filesystem::path(src ? src : KERB_TEST_SOURCE_DIR) / "scenes").string();
}

std::unique_ptr<World> City() {
    auto w = std::make_unique<World>();
    SceneLoadResult errors;
    SceneLoader::RegisterFolder(*w, ScenesDir(), &errors);
    EXPECT_TRUE(errors.ok()) << errors.Summary();
    EXPECT_TRUE(w->LoadSceneNow("City"));
    for (int i = 0; i < 30; ++i)
        w->Step(1.0f / 60);
    return w;
}

TEST(TwoWorlds, EachResolvesItsOwnHandlesAndTearsDownInEitherOrder) {
    Log::SetEcho(false);
    for (bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst ? "first destroyed first" : "second destroyed first");
        Log::Clear();
        auto a = City();
        ObjectRef hubA = a->FindAny("Hub");
        ASSERT_TRUE(hubA);
        auto b = City();  // now the newer world
        ObjectRef hubB = b->FindAny("Hub");
        ASSERT_TRUE(hubB);
        EXPECT_EQ(hubA.get(), a->FindAny("Hub"));
        EXPECT_EQ(hubB.get(), b->FindAny("Hub"));
        EXPECT_NE(hubA.get(), hubB.get());
        // Stepping the older world again, then the newer: each sees its own objects.
        a->Step(1.0f / 60);
        b->Step(1.0f / 60);
        EXPECT_EQ(hubA->GetComponent<GameController>(),
                  a->FindAny("Hub")->GetComponent<GameController>());
        if (firstGoesFirst) {
            a.reset();
            EXPECT_FALSE(hubA) << "a handle into a destroyed world reads empty";
            EXPECT_EQ(hubB.get(), b->FindAny("Hub"));
            b->Step(1.0f / 60);
            b.reset();
        } else {
            b.reset();
            EXPECT_FALSE(hubB);
            EXPECT_EQ(hubA.get(), a->FindAny("Hub"));
            a->Step(1.0f / 60);
            a.reset();
        }
        EXPECT_FALSE(hubA);
        EXPECT_FALSE(hubB);
        for (auto& l : Log::Lines())
            EXPECT_EQ(l.level, LogLevel::Info) << l.text;
    }
    Log::SetEcho(true);
}

}  // namespace
}  // namespace kerb::test
