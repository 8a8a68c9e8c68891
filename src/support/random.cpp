/*
 * Reads the kernel's random source through getrandom and builds values from those bytes. fill
 * repeats the call until the whole buffer is written, retrying after EINTR. u64 and uuid_v4 draw
 * their bytes through fill and return nullopt whenever it fails.
 */
#include "support/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace corvanta::random {

bool fill(std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        // getrandom may write fewer bytes than asked, so done advances by n and the next call asks
        // only for the rest.
        ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::optional<uint64_t> u64() {
    uint8_t bytes[8];
    if (!fill(bytes)) return std::nullopt;
    uint64_t value;
    // The eight bytes are read in host byte order.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::optional<std::string> uuid_v4() {
    uint8_t b[16];
    if (!fill(b)) return std::nullopt;
    b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[b[i] >> 4];
        text += digits[b[i] & 0x0f];
    }
    return text;
}

}  // namespace corvanta::random
