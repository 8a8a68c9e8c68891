// Files kept between asset answers: how many, for how long, and when a path no longer names its file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../common/temp_folder.hpp"
#include "content/recent_files.hpp"

namespace corvanta::content {
namespace {

namespace fs = std::filesystem;
using Clock = RecentFiles::Clock;

class RecentFilesTest : public ::testing::Test {
protected:
    void SetUp() override { root_ = testing::make_temp_folder("corvanta-recent"); }
    void TearDown() override { fs::remove_all(root_); }

    // Writes name and keeps it, opened, at time t.
    void keep(const std::string& name, Clock::time_point t) {
        std::ofstream(root_ + "/" + name) << name;
        auto file = file::ReadOnlyFile::open_regular(root_ + "/" + name);
        ASSERT_TRUE(file.ok());
        recent_.keep({name, root_ + "/" + name, std::make_shared<const file::ReadOnlyFile>(std::move(file).value()),
                      "text/plain", t});
    }

    std::string root_;
    RecentFiles recent_;
    const Clock::time_point t0_ = Clock::time_point() + std::chrono::hours(1);
};

TEST_F(RecentFilesTest, FewAndOnlyForAMoment) {
    for (int i = 0; i < 5; ++i) keep("f" + std::to_string(i), t0_ + std::chrono::milliseconds(i));
    EXPECT_EQ(recent_.size(), RecentFiles::kCapacity);
    EXPECT_EQ(recent_.find("f0", t0_), nullptr);  // the least recently used went first
    ASSERT_NE(recent_.find("f1", t0_ + std::chrono::seconds(1)), nullptr);

    // f1 was used a second later than the others, so it outlasts them.
    EXPECT_TRUE(recent_.drop_idle(t0_ + RecentFiles::kIdle + std::chrono::milliseconds(10)));
    EXPECT_EQ(recent_.size(), 1u);
    EXPECT_NE(recent_.find("f1", t0_ + RecentFiles::kIdle + std::chrono::milliseconds(20)), nullptr);
    EXPECT_FALSE(recent_.drop_idle(t0_ + std::chrono::hours(1)));
    EXPECT_EQ(recent_.size(), 0u);
}

// Any change the path's stat shows drops the kept file: mode, length, another file at the path, a link.
TEST_F(RecentFilesTest, ChangedFilesAreNotUsed) {
    const std::string p = root_ + "/f";
    const struct {
        const char* change;
        std::function<void()> apply;
    } cases[] = {
        {"mode", [&] { fs::permissions(p, fs::perms::owner_read); }},
        {"length", [&] { std::ofstream(p, std::ios::app) << "more"; }},
        {"another file", [&] {
             std::ofstream(p + ".new") << "f";
             fs::rename(p + ".new", p);
         }},
        {"a link", [&] {
             std::ofstream(p + ".other") << "f";
             fs::remove(p);
             fs::create_symlink(p + ".other", p);
         }},
        {"gone", [&] { fs::remove(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        fs::remove(p);
        keep("f", t0_);
        ASSERT_NE(recent_.find("f", t0_), nullptr);
        c.apply();
        EXPECT_EQ(recent_.find("f", t0_), nullptr);
        EXPECT_EQ(recent_.size(), 0u);
    }
}

}  // namespace
}  // namespace corvanta::content
