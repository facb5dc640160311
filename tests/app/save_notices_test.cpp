// What the game tells about a save is kept for the window, which a player started from the
// desktop's menu sees instead of stderr.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/game.h"
#include "engine/store/sqlite_store.h"

namespace kerb {
namespace {

namespace fs = std::filesystem;

TEST(SaveNotices, ABalanceEditedOutsideTheGameIsKeptToBeShown) {
    fs::path dir = fs::path(testing::TempDir()) / ("kerb-notices-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "save.db").string();
    {
        std::string error;
        auto store = SqliteStore::Open(path, {}, &error);
        ASSERT_TRUE(store->Durable()) << error;
        store->SetInt("money", 99999);  // no check value beside it
        store->SetInt("Money", 300);
    }
    app::GameOptions options;
    options.savePath = path;
    {
        app::Game game(options);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(game.Setup());
        const std::string told = testing::internal::GetCapturedStderr();
        ASSERT_EQ(game.saveNotices().size(), 1u) << told;
        EXPECT_NE(game.saveNotices()[0].find("'money' = 99999 without its check value"),
                  std::string::npos);
        EXPECT_NE(told.find(game.saveNotices()[0]), std::string::npos) << "also on stderr";
    }
    {
        options.savePath = (dir / "new.db").string();
        app::Game fresh(options);
        ASSERT_TRUE(fresh.Setup());
        EXPECT_TRUE(fresh.saveNotices().empty());
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kerb
