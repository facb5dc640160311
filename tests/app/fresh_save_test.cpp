// A run's own save: the folders of runs that are gone are removed, and nothing else is.
#include "app/fresh_save.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/store/save_lock.h"

namespace kerb {
namespace {

namespace fs = std::filesystem;

// Process ids past the kernel's limit: no such process, ever.
constexpr const char* kGone = "kerb-run-2147483640";
// Each name keeps the kerb-run- prefix with a number of its own, so a plain folder, a locked one,
// a link and a file can stand side by side.
constexpr const char* kGoneLocked = "kerb-run-2147483641";
constexpr const char* kGoneLink = "kerb-run-2147483642";
constexpr const char* kGoneFile = "kerb-run-2147483643";

TEST(FreshSave, OnlyTheUnlockedFoldersOfRunsThatAreGoneAreRemoved) {
    fs::path temp = fs::path(testing::TempDir()) / "kerb-fresh-save";
    fs::remove_all(temp);
    fs::create_directories(temp);
    // A save inside makes the folder non-empty, so removing it must take its contents too.
    auto folder = [&](const std::string& name) {
        fs::create_directory(temp / name);
        std::ofstream(temp / name / "save.db") << "x";
    };
    folder(kGone);
    folder(kGoneLocked);
    folder("kerb-run-" + std::to_string(getpid()));  // this run: alive
    // This name and the next carry the prefix without a whole process id: digits with letters
    // after them, then no digits. Neither says that a run is gone, so both must stay.
    folder("kerb-run-12ab");
    folder("kerb-run-");
    folder("someone-else");
    fs::create_directory_symlink(temp / "someone-else", temp / kGoneLink);
    std::ofstream(temp / kGoneFile) << "x";
    std::string why;
    // The lock stands for a save still in use under the name of a dead process. It lasts until
    // held is reset below.
    auto held = SaveLock::Acquire((temp / kGoneLocked / "save.db").string(), &why);
    ASSERT_TRUE(held) << why;

    EXPECT_EQ(app::FreshSave::RemoveStale(temp.string()), 1);
    EXPECT_FALSE(fs::exists(temp / kGone));
    for (std::string kept : {std::string(kGoneLocked), "kerb-run-" + std::to_string(getpid()),
                             std::string("kerb-run-12ab"), std::string("kerb-run-"),
                             std::string("someone-else"), std::string(kGoneFile)})
        EXPECT_TRUE(fs::exists(temp / kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(temp / kGoneLink));
    EXPECT_TRUE(fs::exists(temp / "someone-else" / "save.db")) << "a link's target is not touched";

    // Letting go of the lock is the one change between the two calls, so the second count of 1 is
    // kGoneLocked.
    held.reset();
    EXPECT_EQ(app::FreshSave::RemoveStale(temp.string()), 1) << "unlocked now";
    EXPECT_FALSE(fs::exists(temp / kGoneLocked));
    fs::remove_all(temp);
}

TEST(FreshSave, MakesAFolderOfItsOwnAndRemovesItAtTheEnd) {
    // Declared outside the block, so the name outlives the object whose end must remove the
    // folder.
    std::string folder;
    {
        app::FreshSave fresh;
        ASSERT_FALSE(fresh.path().empty()) << fresh.error();
        folder = fs::path(fresh.path()).parent_path().string();
        EXPECT_EQ(fs::path(folder).filename().string(), "kerb-run-" + std::to_string(getpid()));
        EXPECT_TRUE(fs::is_directory(folder));
    }
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace kerb
