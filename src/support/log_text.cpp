/*
 * Escapes one decoded character at a time: undecodable bytes and line-breaking or control
 * characters are written as escapes, and everything else is copied verbatim.
 */
#include "support/log_text.hpp"

#include <cstdio>

#include "support/utf8.hpp"

namespace corvanta::log_text {

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        const char32_t c = utf8::decode_next(text, pos);
        char escaped[8];
        if (c >= 0xDC80 && c <= 0xDCFF) {
            // decode_next's stand-in for a byte that is not part of a well-formed sequence.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c - 0xDC00));
            out += escaped;
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            // Copies the source bytes of the sequence rather than re-encoding c.
            out.append(text.substr(start, pos - start));
        }
    }
    return out;
}

}  // namespace corvanta::log_text
