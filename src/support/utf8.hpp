// UTF-8 helpers for text that may come from the file system: decoding never fails, since a byte that is
// not part of a well-formed sequence decodes to U+DC80 + byte (the lone-surrogate range, which no valid
// text holds), and encoding writes such a code point back as that byte. Round trips are exact.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::utf8 {

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid(std::string_view text);

// Lossy decoding for text that must be valid UTF-8 (URL paths, documents): each maximal ill-formed
// subsequence becomes one U+FFFD, as the UTF-8 decoder of the WHATWG Encoding Standard does
// (https://encoding.spec.whatwg.org/#utf-8-decoder). A byte order mark is kept as text.
std::string repair(std::string_view text);

// Decodes the well-formed sequence at text[pos] and advances pos past it; none, with pos unchanged, when the
// bytes there are not one.
std::optional<char32_t> next_valid(std::string_view text, size_t& pos);

// Decodes one code point at text[pos]; returns it and advances pos past it.
char32_t decode_next(std::string_view text, size_t& pos);

std::vector<char32_t> decode(std::string_view text);
void append(std::string& out, char32_t code_point);

// Unicode simple case folding (one code point to one code point), so lengths in code points stay.
char32_t fold(char32_t code_point);
std::string fold(std::string_view text);

}  // namespace corvanta::utf8
