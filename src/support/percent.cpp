/*
 * Decodes and encodes percent escapes byte by byte. decode_utf8 hands the decoded bytes to
 * utf8::repair, and encode_uri_component keeps ASCII letters, digits and "-_.!~*'()" while
 * encoding every other byte.
 */
#include "support/percent.hpp"

#include "support/ascii.hpp"
#include "support/utf8.hpp"

namespace corvanta::percent {

void append_decoded(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" without two hex digits after it, as in "%4" at the end or "%zz", is copied as it
        // is, while "%41" becomes "A".
        if (text[i] == '%' && i + 2 < text.size() && ascii::is_hex_digit(text[i + 1]) && ascii::is_hex_digit(text[i + 2])) {
            out += static_cast<char>(ascii::hex_value(text[i + 1]) * 16 + ascii::hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
}

std::string decode_bytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_decoded(out, text);
    return out;
}

std::string decode_utf8(std::string_view text) { return utf8::repair(decode_bytes(text)); }

std::string encode_uri_component(std::string_view text) {
    static constexpr std::string_view kUnreserved = "-_.!~*'()";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (ascii::is_alnum(b) || kUnreserved.find(c) != std::string_view::npos) {
            out += c;
        } else {
            append_encoded_byte(out, b);
        }
    }
    return out;
}

}  // namespace corvanta::percent
