/*
 * Checks the shipped icon files against each other and against the compiled-in window icon.
 * load_icon_file reads icons/icon.ico under the source directory and splits it into entries. When
 * reading or parsing fails, it records a failure and returns an empty list, so each test then
 * stops on its own size or emptiness assertion. The tests cover the ICO's layout, that
 * icons/32x32.png is the same bytes as its first image, that kWindowIcon equals the decoded
 * 32-pixel image, and that kWindowIcon itself shows the expected picture.
 */
#include "app/window_icon.hpp"

#include "image_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using corvanta::kWindowIcon;
using corvanta::test::decode_png_rgba;
using corvanta::test::IcoEntry;
using corvanta::test::read_file;
using corvanta::test::read_ico;
using corvanta::test::read_png_header;

std::vector<IcoEntry> load_icon_file() {
    auto file = read_file(CORVANTA_SOURCE_DIR "/icons/icon.ico");
    if (!file) {
        ADD_FAILURE() << file.error().message;
        return {};
    }
    auto entries = read_ico(*file);
    if (!entries) {
        ADD_FAILURE() << entries.error().message;
        return {};
    }
    return *entries;
}

TEST(IconFile, HoldsSixRgbaPngImagesInOrder) {
    const std::vector<IcoEntry> entries = load_icon_file();
    // Entries must appear in exactly this order, 32 first; the packaging test below takes front()
    // as the 32-pixel image.
    const std::vector<unsigned> sides = {32, 16, 24, 48, 64, 256};
    ASSERT_EQ(entries.size(), sides.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const IcoEntry& entry = entries[i];
        EXPECT_EQ(entry.width, sides[i]);
        EXPECT_EQ(entry.height, sides[i]);
        // A true-colour ICO entry has no palette, so its colour count is 0; reserved must be 0,
        // and one plane at 32 bits marks RGBA.
        EXPECT_EQ(entry.color_count, 0);
        EXPECT_EQ(entry.reserved, 0);
        EXPECT_EQ(entry.planes, 1);
        EXPECT_EQ(entry.bit_count, 32);
        auto header = read_png_header(entry.data);
        ASSERT_TRUE(header.ok()) << header.error().message;
        EXPECT_EQ(header->width, sides[i]);
        EXPECT_EQ(header->height, sides[i]);
        EXPECT_EQ(header->bit_depth, 8);
        // PNG colour type 6 is truecolour with alpha, so at bit depth 8 every pixel is four bytes.
        EXPECT_EQ(header->color_type, 6) << "not RGBA";
        // Every entry must decode, which exercises the decoder on every filter the encoder chose.
        auto image = decode_png_rgba(entry.data);
        EXPECT_TRUE(image.ok()) << image.error().message;
    }
}

TEST(IconFile, PackagingPngIsTheIcoImage) {
    const std::vector<IcoEntry> entries = load_icon_file();
    ASSERT_FALSE(entries.empty());
    auto png = read_file(CORVANTA_SOURCE_DIR "/icons/32x32.png");
    ASSERT_TRUE(png.ok()) << png.error().message;
    // The whole encoded files are compared, not decoded pixels, so even a re-encoding of the same
    // picture fails.
    EXPECT_TRUE(*png == entries.front().data) << "icons/32x32.png differs from the ICO's 32 px image";
}

TEST(WindowIcon, IsTheIcoImageOf32PixelsByteForByte) {
    const std::vector<IcoEntry> entries = load_icon_file();
    // Found by width rather than front(), so this test holds whatever order the entries have.
    auto entry = std::find_if(entries.begin(), entries.end(), [](const IcoEntry& e) { return e.width == 32; });
    ASSERT_NE(entry, entries.end());
    auto image = decode_png_rgba(entry->data);
    ASSERT_TRUE(image.ok()) << image.error().message;
    ASSERT_EQ(image->width, corvanta::kWindowIconSide);
    ASSERT_EQ(image->height, corvanta::kWindowIconSide);
    // Decoded pixels are RGBA, so a 32-pixel side gives 32 * 32 * 4 = 4096 bytes.
    ASSERT_EQ(image->pixels.size(), kWindowIcon.size());
    // The sizes are asserted equal above, so mismatch never reads past the decoded pixels, and
    // ours reaches end() only when every byte matches.
    auto [ours, theirs] = std::mismatch(kWindowIcon.begin(), kWindowIcon.end(), image->pixels.begin());
    EXPECT_EQ(ours, kWindowIcon.end()) << "first difference at byte " << (ours - kWindowIcon.begin());
}

TEST(WindowIcon, ShowsTheCubeInsideRoundedCorners) {
    // Equal files prove nothing if both are wrong: a blank or shifted picture fails here.
    auto pixel = [](std::size_t x, std::size_t y) { return &kWindowIcon[(y * corvanta::kWindowIconSide + x) * 4]; };
    EXPECT_EQ(pixel(0, 0)[3], 0);
    EXPECT_EQ(pixel(31, 31)[3], 0);
    const std::uint8_t* face = pixel(20, 16);  // the cube's right face
    EXPECT_EQ(face[3], 255);
    // face[0] + 60 is computed as int, so it cannot wrap; blue must exceed red by more than 60.
    EXPECT_GT(face[2], face[0] + 60) << "not blue";
}

}  // namespace
