// Percent-encoding and -decoding of URL components (https://url.spec.whatwg.org/#percent-encoded-bytes).
#pragma once

#include <string>
#include <string_view>

namespace corvanta::percent {

// "%" and the byte in two uppercase hex digits, appended to out: the one spelling every encoder writes.
inline void append_encoded_byte(std::string& out, unsigned char b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const char escaped[3] = {'%', kDigits[b >> 4], kDigits[b & 0xf]};
    out.append(escaped, 3);
}

// The bytes that the text stands for: each "%" followed by two hex digits becomes that byte; any other
// "%" stays as it is.
std::string decode_bytes(std::string_view text);
// The same, appended to out.
void append_decoded(std::string& out, std::string_view text);

// decode_bytes, then read as UTF-8; bytes that do not form valid UTF-8 become U+FFFD.
std::string decode_utf8(std::string_view text);

// ECMAScript's encodeURIComponent over UTF-8 bytes: every byte other than an ASCII letter, a digit or one
// of "-_.!~*'()" becomes "%" and two uppercase hex digits.
std::string encode_uri_component(std::string_view text);

}  // namespace corvanta::percent
