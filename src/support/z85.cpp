/*
 * Encodes each group of four bytes as five characters of the 85-character alphabet, highest digit
 * first, and decodes them back through a reverse table built at compile time. Both directions
 * reject input whose length is not a whole number of groups.
 */
#include "support/z85.hpp"

#include <array>

namespace corvanta::z85 {
namespace {

constexpr char kAlphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Characters outside the alphabet stay at -1, which decode rejects.
constexpr std::array<int8_t, 256> make_reverse() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 85; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr auto kReverse = make_reverse();

}  // namespace

std::optional<std::string> encode(std::span<const uint8_t> bytes) {
    if (bytes.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(bytes.size() / 4 * 5);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t value = (uint32_t{bytes[i]} << 24) | (uint32_t{bytes[i + 1]} << 16) |
                         (uint32_t{bytes[i + 2]} << 8) | uint32_t{bytes[i + 3]};
        char chunk[5];
        // Fills the chunk from the right, so the first character is the highest base-85 digit. For
        // example, the bytes 00 00 00 55 (value 85) become "00010".
        for (int j = 4; j >= 0; --j) {
            chunk[j] = kAlphabet[value % 85];
            value /= 85;
        }
        out.append(chunk, 5);
    }
    return out;
}

std::optional<std::vector<uint8_t>> decode(std::string_view text) {
    if (text.size() % 5 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 5 * 4);
    for (size_t i = 0; i < text.size(); i += 5) {
        // Five digits can reach 85^5 - 1 = 4437053124, which is more than 32 bits hold, so the sum
        // is kept in 64 bits and checked below.
        uint64_t value = 0;
        for (size_t j = 0; j < 5; ++j) {
            int digit = kReverse[static_cast<unsigned char>(text[i + j])];
            if (digit < 0) return std::nullopt;
            value = value * 85 + static_cast<uint64_t>(digit);
        }
        if (value > 0xffffffffu) return std::nullopt;
        // Writes the value back big-endian, the same order encode read it in.
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
    }
    return out;
}

}  // namespace corvanta::z85
