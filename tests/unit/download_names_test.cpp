/*
 * Checks that download_file_name reduces any given name to one harmless last component, and that
 * numbered_file_name inserts a counter before the extension.
 */
#include "platform/download_names.hpp"

#include <gtest/gtest.h>

using namespace corvanta;

TEST(DownloadNames, KeepOnlyASafeLastComponent) {
    const std::pair<const char*, const char*> cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../.bashrc", "bashrc"},
        {"C:\\Users\\x\\evil.exe", "evil.exe"},
        {".hidden", "hidden"},
        {"", "download"},
        {"..", "download"},
        {"a\nb\tc.txt", "abc.txt"},
        {"  spaced name.txt  ", "spaced name.txt"},
        {"résumé.pdf", "résumé.pdf"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(download_file_name(in), out) << in;
    EXPECT_LE(download_file_name(std::string(400, 'x')).size(), 240u);
}

TEST(DownloadNames, NumberBeforeTheExtension) {
    EXPECT_EQ(numbered_file_name("a.txt", 0), "a.txt");
    EXPECT_EQ(numbered_file_name("a.txt", 1), "a (1).txt");
    // ".tar.gz" stays in one piece, while "x.y.z" below is split only at its last dot, and a count
    // of 0 leaves the name as it is.
    EXPECT_EQ(numbered_file_name("archive.tar.gz", 2), "archive (2).tar.gz");
    EXPECT_EQ(numbered_file_name("README", 3), "README (3)");
    EXPECT_EQ(numbered_file_name("x.y.z", 1), "x.y (1).z");
}
