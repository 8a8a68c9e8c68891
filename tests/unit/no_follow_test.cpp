// Opening without following links, both ways: one openat2 call and the walk one folder at a time. Each table
// runs under both and must give the same answers.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/temp_folder.hpp"
#include "platform/no_follow.hpp"
#include "remembering_file_system.hpp"

namespace corvanta {
namespace {

namespace fs = std::filesystem;

//   {t}/dir/file        "x"
//   {t}/dir/sub/
//   {t}/link-dir  -> dir
//   {t}/link-file -> dir/file
class NoFollow : public ::testing::TestWithParam<bool> {
protected:
    // Both link targets are absolute paths inside the temporary folder, so the links resolve
    // wherever the test runs.
    void SetUp() override {
        t_ = corvanta::testing::make_temp_folder("corvanta-nofollow");
        fs::create_directories(t_ + "/dir/sub");
        std::ofstream(t_ + "/dir/file") << "x";
        fs::create_directory_symlink(t_ + "/dir", t_ + "/link-dir");
        fs::create_symlink(t_ + "/dir/file", t_ + "/link-file");
    }
    // remove_all deletes the links themselves, not what they point to, so the teardown cannot
    // reach outside the folder.
    void TearDown() override { fs::remove_all(t_); }

    // 0 for success, else the errno.
    template <typename T>
    static int error_of(const Result<T, no_follow::Errno>& result) {
        // Turns a result into a plain number so that each table row can compare one int.
        return result ? 0 : result.error().code;
    }

    std::string t_;
    // Built from the test parameter when the fixture is constructed, before SetUp; true is the run
    // the instantiation names "Walked".
    testing::WalkMode mode_{GetParam()};
};

// The names "OneCall" and "Walked" are the suffixes that tell the two runs apart in test output.
INSTANTIATE_TEST_SUITE_P(Ways, NoFollow, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& way) { return way.param ? "Walked" : "OneCall"; });

TEST_P(NoFollow, OpenFollowsNoLinkAnywhere) {
    struct Case {
        std::string path;
        int flags;
        int error;
    };
    // Every failure is reported as an errno. Any link met along the way or as the last name gives
    // ELOOP, whether reading or creating.
    const std::vector<Case> cases = {
        {"/dir/file", O_RDONLY, 0},
        {"//dir///file", O_RDONLY, 0},
        {"/dir/./file", O_RDONLY, 0},
        {"/dir/sub", O_RDONLY | O_DIRECTORY, 0},
        {"/link-dir/file", O_RDONLY, ELOOP},      // a link on the way
        {"/link-dir/sub/x", O_RDONLY, ELOOP},
        {"/link-file", O_RDONLY, ELOOP},          // the last name a link
        {"/link-dir/new", O_WRONLY | O_CREAT, ELOOP},
        {"/dir/missing", O_RDONLY, ENOENT},
        {"/dir/missing/file", O_RDONLY, ENOENT},
        {"/dir/file/x", O_RDONLY, ENOTDIR},
        // A trailing "/" or "/." asks for a folder, as open(2) has it.
        {"/dir/file/", O_RDONLY, ENOTDIR},
        {"/dir/file/.", O_RDONLY, ENOTDIR},
        {"/dir/sub/", O_RDONLY, 0},
        {"/dir/sub/.", O_RDONLY, 0},
        {"/link-dir/", O_RDONLY, ELOOP},
        {"/dir/new/", O_WRONLY | O_CREAT, EISDIR},
        {"/dir/sub/", O_WRONLY, EISDIR},
        {"/dir/made", O_WRONLY | O_CREAT, 0},
    };
    for (const Case& c : cases) {
        // 0600 is the mode used only by rows that create; the other rows ignore it.
        EXPECT_EQ(error_of(no_follow::open(t_ + c.path, c.flags, 0600)), c.error) << c.path;
    }
    // "/dir/made" was created as a regular file, and the refused "/dir/new/" left nothing behind.
    EXPECT_TRUE(fs::is_regular_file(t_ + "/dir/made"));
    EXPECT_FALSE(fs::exists(t_ + "/dir/new"));
    EXPECT_EQ(error_of(no_follow::open("/", O_RDONLY | O_DIRECTORY)), 0);
    // The empty path does not open the current folder; it fails with ENOENT.
    EXPECT_EQ(error_of(no_follow::open("", O_RDONLY)), ENOENT);

    auto file = no_follow::open(t_ + "/dir/file", O_RDONLY);
    ASSERT_TRUE(file);
    char byte = 0;
    // The descriptor is open on the real file and reads its one byte.
    EXPECT_EQ(::read(file->get(), &byte, 1), 1);
    EXPECT_EQ(byte, 'x');
}

TEST_P(NoFollow, ParentFolderAndLastName) {
    struct stat dir {};
    // The folder's inode is taken once; each held parent must be that same folder.
    ASSERT_EQ(::stat((t_ + "/dir").c_str(), &dir), 0);
    struct Case {
        std::string path, name, tail;
    };
    // The name has any trailing "/" or "/./" split off into tail, so the name is always a bare
    // last component.
    const std::vector<Case> cases = {{"/dir/file", "file", ""}, {"/dir/sub/", "sub", "/"}, {"/dir/sub/./", "sub", "/./"}};
    for (const Case& c : cases) {
        auto parent = no_follow::open_parent(t_ + c.path);
        ASSERT_TRUE(parent) << c.path;
        struct stat held {};
        ASSERT_EQ(::fstat(parent->folder.get(), &held), 0);
        EXPECT_EQ(held.st_ino, dir.st_ino) << c.path;
        EXPECT_EQ(parent->name, c.name);
        EXPECT_EQ(parent->tail, c.tail);
    }
    EXPECT_EQ(error_of(no_follow::open_parent(t_ + "/link-dir/file")), ELOOP);
    EXPECT_EQ(error_of(no_follow::open_parent(t_ + "/dir/file/x")), ENOTDIR);

    // Acting on the last name itself: a link there is the link.
    auto parent = no_follow::open_parent(t_ + "/link-file");
    ASSERT_TRUE(parent);
    // unlinkat on the held folder with flags 0 removes the link entry; the file it pointed to
    // stays.
    EXPECT_EQ(::unlinkat(parent->folder.get(), parent->written().c_str(), 0), 0);
    EXPECT_FALSE(fs::is_symlink(t_ + "/link-file"));
    EXPECT_TRUE(fs::exists(t_ + "/dir/file"));
    // open_in refuses a link as the last name, just as open does for a whole path.
    EXPECT_EQ(error_of(no_follow::open_in(*no_follow::open_parent(t_ + "/link-dir"), O_RDONLY)), ELOOP);
}

TEST_P(NoFollow, StatusIsLstatWithoutLinksOnTheWay) {
    auto link = no_follow::status(t_ + "/link-file");
    ASSERT_TRUE(link);
    EXPECT_TRUE(S_ISLNK(link->st_mode));
    auto file = no_follow::status(t_ + "/dir/file");
    ASSERT_TRUE(file);
    EXPECT_TRUE(S_ISREG(file->st_mode));
    EXPECT_EQ(error_of(no_follow::status(t_ + "/link-dir/file")), ELOOP);
    // A trailing slash would make lstat follow the link; here it is still refused.
    EXPECT_EQ(error_of(no_follow::status(t_ + "/link-dir/")), ELOOP);
    EXPECT_EQ(error_of(no_follow::status(t_ + "/dir/file/")), ENOTDIR);
}

TEST_P(NoFollow, MakeFoldersCreatesWhatIsMissingAndNothingThroughALink) {
    struct Case {
        std::string path;
        int error;
    };
    // The repeated path must succeed again, so creating folders is idempotent, and an existing
    // file where a folder is wanted gives ENOTDIR.
    const std::vector<Case> cases = {
        {"/dir/a/b/c", 0},
        {"/dir/a/b/c", 0},  // all there already
        {"/dir/sub/", 0},
        {"/link-dir/made", ELOOP},
        {"/dir/file/x", ENOTDIR},
        {"/dir/file", ENOTDIR},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(no_follow::make_folders(t_ + c.path)), c.error) << c.path;
    EXPECT_TRUE(fs::is_directory(t_ + "/dir/a/b/c"));
    // The refused path through the link created nothing in the folder the link points to.
    EXPECT_FALSE(fs::exists(t_ + "/dir/made"));
}

}  // namespace
}  // namespace corvanta
