// Moving the web view's profile out of the application data folder: every entry of the web view moves, the
// user's own files stay, and nothing present at the new place is overwritten.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../common/temp_folder.hpp"
#include "platform/profile_move.hpp"

namespace corvanta::platform {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProfileMove, MovesTheWebViewsEntriesOnly) {
    const fs::path root = testing::make_temp_folder("corvanta-profile");
    const fs::path old_place = root / "data" / "io.corvanta.client";
    const fs::path new_place = root / "state" / "io.corvanta.client";
    write(old_place / "cookies.sqlite", "session");
    write(old_place / "storage" / "salt", "salt");
    write(old_place / "storage" / "origin" / "LocalStorage" / "db", "local");
    write(old_place / "enchant" / "en_US.dic", "words");
    write(old_place / "hsts-storage.sqlite", "old hsts");
    write(new_place / "hsts-storage.sqlite", "new hsts");
    write(old_place / "notes.txt", "mine");
    write(old_place / "assets" / "a.png", "picture");

    EXPECT_TRUE(move_web_view_entries(old_place.string(), new_place.string()).empty());
    EXPECT_EQ(read(new_place / "cookies.sqlite"), "session");
    EXPECT_EQ(read(new_place / "storage" / "origin" / "LocalStorage" / "db"), "local");
    EXPECT_EQ(read(new_place / "enchant" / "en_US.dic"), "words");
    EXPECT_FALSE(fs::exists(old_place / "cookies.sqlite"));
    EXPECT_FALSE(fs::exists(old_place / "storage"));
    // Present in both: nothing is overwritten or lost.
    EXPECT_EQ(read(new_place / "hsts-storage.sqlite"), "new hsts");
    EXPECT_EQ(read(old_place / "hsts-storage.sqlite"), "old hsts");
    // The user's own files stay.
    EXPECT_EQ(read(old_place / "notes.txt"), "mine");
    EXPECT_EQ(read(old_place / "assets" / "a.png"), "picture");

    // Once moved, a second start has nothing to do; a folder that is not there is no failure.
    EXPECT_TRUE(move_web_view_entries(old_place.string(), new_place.string()).empty());
    EXPECT_TRUE(move_web_view_entries((root / "none").string(), new_place.string()).empty());
    EXPECT_EQ(read(new_place / "cookies.sqlite"), "session");
    fs::remove_all(root);
}

}  // namespace
}  // namespace corvanta::platform
