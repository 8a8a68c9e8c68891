/*
 * Reads test image files and decodes PNG and ICO data far enough to check it. read_chunks walks a
 * PNG chunk by chunk and checks each length and CRC; read_png_header and decode_png_rgba both
 * build on its list, and header_of requires IHDR to come first. decode_png_rgba accepts only 8-bit
 * RGBA without interlacing: it joins every IDAT payload, inflates the result with zlib into a
 * buffer sized for the whole image, and undoes the row filters from top to bottom. read_ico parses
 * the icon directory and copies out each entry's bytes. Failures come back as an Error with a
 * message.
 */
#include "image_files.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace corvanta::test {
namespace {

// Little-endian: the bytes 0x34, 0x12 give 0x1234. The caller must ensure at + 1 is in range.
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(le16(b, at)) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}

// Big-endian, as PNG stores lengths, sizes and CRCs.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | static_cast<std::uint32_t>(b[at + 3]);
}

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Images larger than this are not ours; refusing them keeps a broken length from asking for gigabytes.
constexpr std::uint32_t kMaxSide = 4096;

// data views the file that was passed in, so the chunk list is valid only while that buffer lives.
struct Chunk {
    std::string type;
    std::span<const std::uint8_t> data;
};

// On success the list ends with IEND and so is never empty, which header_of relies on.
Result<std::vector<Chunk>> read_chunks(std::span<const std::uint8_t> file) {
    if (!has_png_signature(file)) return Error{"no PNG signature"};
    std::vector<Chunk> chunks;
    std::size_t at = kPngSignature.size();
    while (true) {
        // Each chunk has 12 bytes of framing: a 4-byte length, a 4-byte type and a 4-byte CRC
        // after the data. Because at never passes file.size(), the subtraction cannot wrap.
        if (file.size() - at < 12) return Error{"PNG ends inside a chunk header"};
        std::uint32_t length = be32(file, at);
        // This is compared against the remaining bytes rather than adding to at, so a huge length
        // cannot overflow.
        if (length > file.size() - at - 12) return Error{"PNG chunk runs past the end"};
        auto type_and_data = file.subspan(at + 4, 4 + std::size_t{length});
        // The CRC covers the type and the data but not the length field.
        std::uint32_t crc = be32(file, at + 8 + length);
        if (crc32(0L, type_and_data.data(), static_cast<uInt>(type_and_data.size())) != crc) {
            return Error{"PNG chunk CRC mismatch"};
        }
        Chunk chunk{std::string(type_and_data.begin(), type_and_data.begin() + 4), type_and_data.subspan(4)};
        at += 12 + std::size_t{length};
        bool end = chunk.type == "IEND";
        chunks.push_back(std::move(chunk));
        if (end) break;
    }
    // A file that stops without IEND has already failed above, and anything after IEND is refused
    // here.
    if (at != file.size()) return Error{"bytes after IEND"};
    return chunks;
}

std::uint8_t paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a);
    int pb = std::abs(p - b);
    int pc = std::abs(p - c);
    // Ties go to a, then b, as PNG requires. Example: a=10, b=20, c=15 gives p=15 and distances 5,
    // 5, 0, so c is chosen.
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

Result<PngHeader> header_of(const std::vector<Chunk>& chunks) {
    const Chunk& first = chunks.front();
    if (first.type != "IHDR" || first.data.size() != 13) return Error{"PNG does not start with IHDR"};
    PngHeader header;
    header.width = be32(first.data, 0);
    header.height = be32(first.data, 4);
    header.bit_depth = first.data[8];
    header.color_type = first.data[9];
    header.interlace = first.data[12];
    // Bytes 10 and 11 are the compression and filter methods, and only 0 is defined for either.
    if (first.data[10] != 0 || first.data[11] != 0) return Error{"unknown PNG compression or filter method"};
    return header;
}

}  // namespace

Result<std::vector<std::uint8_t>> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{"cannot open " + path};
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The stream stops at end of file and reports it through eof, so only bad() signals a real
    // read error.
    if (in.bad()) return Error{"cannot read " + path};
    return bytes;
}

Result<std::vector<IcoEntry>> read_ico(std::span<const std::uint8_t> file) {
    if (file.size() < 6) return Error{"ICO shorter than its header"};
    if (le16(file, 0) != 0 || le16(file, 2) != 1) return Error{"not an ICO header"};
    std::size_t count = le16(file, 4);
    if (count == 0) return Error{"ICO holds no image"};
    // Each directory entry is 16 bytes and follows the 6-byte header.
    if (file.size() < 6 + 16 * count) return Error{"ICO directory runs past the end"};
    std::vector<IcoEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = 6 + 16 * i;
        IcoEntry entry;
        // A stored 0 means 256 pixels.
        entry.width = file[at] == 0 ? 256u : file[at];
        entry.height = file[at + 1] == 0 ? 256u : file[at + 1];
        entry.color_count = file[at + 2];
        entry.reserved = file[at + 3];
        entry.planes = le16(file, at + 4);
        entry.bit_count = le16(file, at + 6);
        std::size_t size = le32(file, at + 8);
        std::size_t offset = le32(file, at + 12);
        // Checking offset first keeps file.size() - offset from wrapping, and the second test
        // rejects size + offset past the end without adding them.
        if (offset > file.size() || size > file.size() - offset) {
            return Error{"ICO image " + std::to_string(i) + " lies outside the file"};
        }
        auto data = file.subspan(offset, size);
        entry.data.assign(data.begin(), data.end());
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool has_png_signature(std::span<const std::uint8_t> file) {
    return file.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), file.begin());
}

Result<PngHeader> read_png_header(std::span<const std::uint8_t> file) {
    auto chunks = read_chunks(file);
    if (!chunks) return chunks.error();
    return header_of(*chunks);
}

Result<RgbaImage> decode_png_rgba(std::span<const std::uint8_t> file) {
    auto chunks = read_chunks(file);
    if (!chunks) return chunks.error();
    auto header = header_of(*chunks);
    if (!header) return header.error();
    // Colour type 6 is truecolour with alpha, so each pixel is 4 bytes, which the filter code
    // below assumes.
    if (header->bit_depth != 8 || header->color_type != 6 || header->interlace != 0) {
        return Error{"not an 8-bit RGBA non-interlaced PNG"};
    }
    if (header->width == 0 || header->height == 0 || header->width > kMaxSide || header->height > kMaxSide) {
        return Error{"PNG size out of range"};
    }

    std::vector<std::uint8_t> compressed;
    for (const Chunk& chunk : *chunks) {
        if (chunk.type == "IDAT") {
            compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
        } else if (chunk.type != "IHDR" && chunk.type != "IEND" && (chunk.type[0] & 0x20) == 0) {
            return Error{"unknown critical PNG chunk " + chunk.type};
        }
    }

    const std::size_t stride = std::size_t{header->width} * 4;
    // Each row carries one filter byte before its pixels; a width of 2 gives stride 8, so each row
    // is 9 bytes.
    const std::size_t expected = (stride + 1) * header->height;
    std::vector<std::uint8_t> raw(expected);
    uLongf produced = static_cast<uLongf>(raw.size());
    // uncompress fails with a non-OK status if the data would inflate to more than raw holds, so
    // excess data is caught here and a shortfall is caught by the length check below.
    int status = uncompress(raw.data(), &produced, compressed.data(), static_cast<uLong>(compressed.size()));
    if (status != Z_OK) return Error{"PNG image data does not inflate: zlib status " + std::to_string(status)};
    if (produced != expected) return Error{"PNG image data has the wrong length"};

    // https://www.w3.org/TR/png/#9Filters: each row starts with its filter type; bytes per pixel is 4.
    RgbaImage image{header->width, header->height, std::vector<std::uint8_t>(stride * header->height)};
    for (std::size_t y = 0; y < header->height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        std::uint8_t* out = &image.pixels[y * stride];
        // Filters predict from the previous row after it has been decoded, so rows must be decoded
        // in order; the first row sees zeros above it.
        const std::uint8_t* up = y > 0 ? out - stride : nullptr;
        for (std::size_t x = 0; x < stride; ++x) {
            // a is the same channel of the pixel to the left, 4 bytes back, and c is the same
            // channel above it.
            int a = x >= 4 ? out[x - 4] : 0;
            int b = up ? up[x] : 0;
            int c = up && x >= 4 ? up[x - 4] : 0;
            int predictor = 0;
            switch (filter) {
                case 0: predictor = 0; break;
                case 1: predictor = a; break;
                case 2: predictor = b; break;
                // Integer division rounds down, so a=3 and b=4 predict 3.
                case 3: predictor = (a + b) / 2; break;
                case 4: predictor = paeth(a, b, c); break;
                default: return Error{"unknown PNG filter type " + std::to_string(filter)};
            }
            // The sum wraps modulo 256 through the cast, so a stored 200 plus a predictor of 100
            // gives 44.
            out[x] = static_cast<std::uint8_t>(in[x] + predictor);
        }
    }
    return image;
}

}  // namespace corvanta::test
