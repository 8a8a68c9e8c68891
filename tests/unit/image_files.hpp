// Readers for the icon files the tests check: the ICO directory and 8-bit RGBA, non-interlaced PNG.
// Only what the project's own icons use; anything else is an error, never a guess.
#pragma once

#include "support/result.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvanta::test {

Result<std::vector<std::uint8_t>> read_file(const std::string& path);

struct IcoEntry {
    unsigned width = 0;   // the directory's byte, 0 read as 256
    unsigned height = 0;
    std::uint8_t color_count = 0;
    std::uint8_t reserved = 0;
    std::uint16_t planes = 0;
    std::uint16_t bit_count = 0;
    std::vector<std::uint8_t> data;  // the image as stored: a PNG file or a BMP without its file header
};

Result<std::vector<IcoEntry>> read_ico(std::span<const std::uint8_t> file);

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t color_type = 0;
    std::uint8_t interlace = 0;
};

bool has_png_signature(std::span<const std::uint8_t> file);
Result<PngHeader> read_png_header(std::span<const std::uint8_t> file);

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // straight RGBA, rows top to bottom
};

// Decodes 8-bit RGBA (colour type 6), non-interlaced PNG; checks every chunk's CRC.
Result<RgbaImage> decode_png_rgba(std::span<const std::uint8_t> file);

}  // namespace corvanta::test
