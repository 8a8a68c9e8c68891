// The embedded table against the files of dist/, and lookups in small tables of our own.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "asset_test_table.hpp"
#include "content/asset_table.hpp"
#include "support/base64.hpp"
#include "support/sha256.hpp"

namespace corvanta::content {
namespace {

// Opens in binary mode so the bytes compare exactly. A file that fails to open records a non-fatal
// failure naming the path and yields an empty string, so the comparison that follows fails too
// instead of the test stopping.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies the decompressed bytes into a std::string so gtest prints readable differences and find()
// can search them.
std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Every key the embedded table must hold. The count is compared with entries(), so an extra or
// missing file fails. The order here is free, because sorting is checked on entries() itself.
const char* const kKeys[] = {
    "/index.html",
    "/assets/index-La-kQqQl.js",
    "/assets/index-f5t6VZMD.css",
    "/assets/iconfont-DvGM4phq.woff",
    "/assets/iconfont-CjmWofF8.woff2",
    "/assets/iconfont-CRNTZH89.ttf",
    "/assets/weixin-B3zYe8Iz.png",
    "/assets/zhifubao-PTDg1GZ1.png",
    "/assets/tessarin-Cl_cn6fO.png",
    "/corvanta.svg",
    "/bundler.svg",
};

// Each key begins with "/", so "<source dir>" + "/dist" + "/index.html" names the built file that
// the stored bytes are checked against after decompression.
TEST(EmbeddedAssets, HoldsEveryFileOfTheContentDirectoryByteForByte) {
    const AssetTable& table = embedded_assets();
    // ASSERT stops the test before the per-key loop when the sizes differ.
    ASSERT_EQ(table.entries().size(), std::size(kKeys));
    for (const char* key : kKeys) {
        auto bytes = table.get(key);
        // An absent key ends the test here, because the dereference on the next line needs a
        // value.
        ASSERT_TRUE(bytes) << key;
        EXPECT_EQ(as_text(*bytes), read_file(std::string(CORVANTA_SOURCE_DIR) + "/dist" + key)) << key;
    }
}

// The keys must rise strictly, which also rules out duplicates. The test table's own comment says
// the table needs its keys sorted.
TEST(EmbeddedAssets, KeysAreSortedAndWellFormed) {
    const auto entries = embedded_assets().entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string_view key = entries[i].key;
        if (i > 0) {
            // string_view ordering compares byte by byte, so "/assets/..." sorts before
            // "/bundler.svg" and before "/index.html".
            EXPECT_LT(entries[i - 1].key, key);
        }
        // Keys are absolute paths with no trailing slash, no empty segment and no dot segments.
        // For example, "/a//b", "/a/./b" and "/a/../b" each fail one of the checks below.
        ASSERT_TRUE(key.starts_with("/")) << key;
        EXPECT_FALSE(key.ends_with("/")) << key;
        EXPECT_EQ(key.find("//"), std::string_view::npos) << key;
        EXPECT_EQ(key.find("/./"), std::string_view::npos) << key;
        EXPECT_EQ(key.find("/../"), std::string_view::npos) << key;
    }
}

// The content the other files depend on: the index document links the bundle, the style sheet and the
// build tool's logo; the style sheet names the fonts; the bundle names the pictures.
TEST(EmbeddedAssets, FilesNameEachOther) {
    // get() is dereferenced without a check. The first test already asserts that every key is
    // present.
    const AssetTable& table = embedded_assets();
    const std::string index = as_text(*table.get("/index.html"));
    // Matches the exact script element, attributes and their order included, so a rebuilt bundle
    // with another hashed name fails here as well as in kKeys.
    EXPECT_NE(index.find("<script type=\"module\" crossorigin src=\"/assets/index-La-kQqQl.js\"></script>"),
              std::string::npos);
    EXPECT_NE(index.find("href=\"/assets/index-f5t6VZMD.css\""), std::string::npos);
    EXPECT_NE(index.find("rel=\"icon\" type=\"image/svg+xml\" href=\"/bundler.svg\""), std::string::npos);
    // The inline theme script must be present, with 'light' as its default.
    EXPECT_NE(index.find("localStorage.getItem('theme') || 'light'"), std::string::npos);
    const std::string css = as_text(*table.get("/assets/index-f5t6VZMD.css"));
    // The closing quote after ".woff" makes the first name match only where the name ends there.
    for (const char* font : {"iconfont-DvGM4phq.woff\"", "iconfont-CjmWofF8.woff2", "iconfont-CRNTZH89.ttf"}) {
        EXPECT_NE(css.find(font), std::string::npos) << font;
    }
    const std::string bundle = as_text(*table.get("/assets/index-La-kQqQl.js"));
    // A bundle shorter than 1,500,000 bytes fails.
    EXPECT_GE(bundle.size(), 1500000u);
    for (const char* png : {"/assets/weixin-B3zYe8Iz.png", "/assets/zhifubao-PTDg1GZ1.png", "/assets/tessarin-Cl_cn6fO.png"}) {
        EXPECT_NE(bundle.find(png), std::string::npos) << png;
    }
    // The second .svg key in kKeys is embedded, yet no embedded file, the file itself included,
    // may name it.
    for (const AssetEntry& entry : table.entries()) EXPECT_EQ(as_text(*table.get(entry.key)).find("corvanta.svg"), std::string::npos);
}

// The hashes of the build step against those of tools/content_hashes.py (Python's hashlib and HTML
// parser), written at build time into the build folder.
TEST(EmbeddedAssets, ContentHashesMatchAnIndependentComputation) {
    // The file holds pairs of whitespace-separated words: an owner, then a quoted hash source.
    std::istringstream expected(read_file(std::string(CORVANTA_BINARY_DIR) + "/generated/expected_hashes.txt"));
    std::vector<std::string> shared, index;
    // An owner of "shared" goes to the shared list and any other owner goes to the index list.
    // Extraction stops at the first pair that cannot be read whole, so an odd trailing word is
    // dropped.
    for (std::string owner, source; expected >> owner >> source;) (owner == "shared" ? shared : index).push_back(source);
    ASSERT_EQ(shared.size(), 1u);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[1], "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");  // the module element's empty text

    const AssetTable& table = embedded_assets();
    // The order the table must return: shared hashes first, then the document's own, in file
    // order.
    const std::string want[] = {shared[0], index[0], index[1]};
    std::vector<ContentHash> got = table.hashes("/index.html");
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Every hash of the index document is of the script kind, the shared one included.
        EXPECT_EQ(got[i].kind, HashKind::Script);
        EXPECT_EQ(got[i].source, want[i]) << i;
    }

    // The bundle's hash is over its plain bytes.
    auto bundle = table.get("/assets/index-La-kQqQl.js");
    // Recomputes the SHA-256 of the decompressed bundle, base64-encodes it and wraps it in the
    // quoted 'sha256-…' form, so the shared hash must cover the plain bytes rather than the
    // compressed ones.
    EXPECT_EQ(got[0].source, "'sha256-" + base64::encode(Sha256::of(*bundle)) + "'");

    // Documents without hashes of their own get the shared ones only.
    std::vector<ContentHash> css = table.hashes("/assets/index-f5t6VZMD.css");
    // A key without document hashes still gets the shared list, here one entry.
    ASSERT_EQ(css.size(), 1u);
    EXPECT_EQ(css[0].source, shared[0]);
}

// TestTable compresses every value. "/spoiled.txt" keeps only the first half of its compressed
// bytes, so its stream is cut short.
TEST(AssetTable, LookupAndSpoiledValues) {
    testing::TestTable test({{"/a.txt", "alpha"}, {"/b/c.txt", "gamma"}, {"/empty", ""}, {"/spoiled.txt", "delta delta delta"}},
                            {.truncated = {"/spoiled.txt"}});
    const AssetTable& table = test.table();
    EXPECT_EQ(as_text(*table.get("/a.txt")), "alpha");
    EXPECT_EQ(as_text(*table.get("/b/c.txt")), "gamma");
    EXPECT_EQ(as_text(*table.get("/empty")), "");
    EXPECT_FALSE(table.get("/spoiled.txt"));  // does not decompress: absent
    // Lookup is exact and case-sensitive. The empty key, the root, a key without its leading
    // slash, different case, a trailing slash, a directory prefix of a real key and a key past the
    // last one are all absent.
    for (const char* absent : {"", "/", "a.txt", "/A.txt", "/a.txt/", "/b", "/zzz"}) EXPECT_FALSE(table.get(absent)) << absent;

    // A value that decodes to another size than recorded is absent too.
    const std::string stored = testing::brotli("four");
    // The second argument is the recorded plain size. "four" is 4 bytes, so only 4 succeeds, and
    // both 3 and 5 fail.
    EXPECT_TRUE(brotli_decompress(stored, 4));
    EXPECT_FALSE(brotli_decompress(stored, 3));
    EXPECT_FALSE(brotli_decompress(stored, 5));
    // Empty input fails even when the recorded size is 0.
    EXPECT_FALSE(brotli_decompress("", 0));
    // The text is 17 bytes long, matching the recorded size, but it is no brotli stream.
    EXPECT_FALSE(brotli_decompress("not brotli at all", 17));
}

// TestTable turns every shared hash into a Script-kind entry. The table lists them before a
// document's own hashes, each group in the order given.
TEST(AssetTable, HashQueryPutsSharedHashesFirst) {
    testing::TestTable test({{"/doc.html", "<p>"}, {"/other.html", "<p>"}},
                            {.shared_hashes = {"'sha256-S1='", "'sha256-S2='"},
                             .document_hashes = {{"/doc.html", {{HashKind::Script, "'sha256-D1='"}, {HashKind::Style, "'sha256-D2='"}}}}});
    const std::vector<ContentHash> want = {{HashKind::Script, "'sha256-S1='"}, {HashKind::Script, "'sha256-S2='"},
                                           {HashKind::Script, "'sha256-D1='"}, {HashKind::Style, "'sha256-D2='"}};
    EXPECT_EQ(test.table().hashes("/doc.html"), want);
    // A document with no entry of its own gets just the first two expected hashes, the shared
    // ones.
    EXPECT_EQ(test.table().hashes("/other.html"), std::vector<ContentHash>(want.begin(), want.begin() + 2));
}

}  // namespace
}  // namespace corvanta::content
