/*
 * Validates, repairs, decodes and encodes UTF-8 while keeping every byte. sequence_length checks
 * one well-formed sequence, and repair, is_valid, next_valid and decode_next all build on it.
 * ill_formed_length decides how many bytes one U+FFFD replaces in repair. decode_next maps each
 * byte that starts no well-formed sequence to kEscapeBase plus that byte, and append writes such a
 * code point back as the raw byte, so decode followed by append returns the input unchanged. The
 * string fold lowercases ASCII directly, copies escaped bytes as they are, and case-folds
 * everything else through ICU.
 */
#include "support/utf8.hpp"

#include <unicode/uchar.h>

#include "support/ascii.hpp"

namespace corvanta::utf8 {

namespace {

// Added to a byte of 0x80–0xFF this gives U+DC80–U+DCFF; ASCII bytes always form a well-formed
// sequence, so they are never escaped.
constexpr char32_t kEscapeBase = 0xDC00;

// Continuation bytes have the form 10xxxxxx, for example 0xA9 & 0xC0 == 0x80.
bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence at text[pos], or 0.
size_t sequence_length(std::string_view text, size_t pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) return 1;
    size_t length = 0;
    // Only the second byte gets narrowed bounds; the bytes after it just have to be continuation
    // bytes.
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of code points below
    // 0x80.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        // E0 followed by 80–9F would encode a code point below U+0800.
        if (b0 == 0xE0) low = 0xA0;   // overlong
        // ED followed by A0–BF would encode U+D800–U+DFFF.
        if (b0 == 0xED) high = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        // F0 followed by 80–8F would encode a code point below U+10000.
        if (b0 == 0xF0) low = 0x90;   // overlong
        // F4 followed by 90 or higher would encode a code point past U+10FFFF.
        if (b0 == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        // Continuation bytes 0x80–0xBF, 0xC0–0xC1 and 0xF5–0xFF can never start a sequence.
        return 0;
    }
    // A sequence cut off at the end is ill-formed. For example, "\xE2\x82" at pos 0 gives 0 + 3 >
    // 2, so the result is 0.
    if (pos + length > text.size()) return 0;
    const auto b1 = static_cast<unsigned char>(text[pos + 1]);
    if (b1 < low || b1 > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (!is_continuation(static_cast<unsigned char>(text[pos + i]))) return 0;
    }
    return length;
}

// Length of the maximal ill-formed subsequence at text[pos], where sequence_length() found none: the
// lead byte and the continuation bytes that still fit it (at least 1).
size_t ill_formed_length(std::string_view text, size_t pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    // Stays 0 for a byte that cannot lead a sequence, so such a byte makes a subsequence of length
    // 1.
    size_t needed = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        needed = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        needed = 2;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        needed = 3;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    }
    size_t seen = 0;
    // Stops at the end of the text, so a truncated sequence such as "\xE2\x82" becomes a single
    // U+FFFD.
    while (seen < needed && pos + 1 + seen < text.size()) {
        const auto b = static_cast<unsigned char>(text[pos + 1 + seen]);
        if (b < low || b > high) break;
        // After the first accepted byte the bounds widen to 80–BF. For example, "\xE2\x82A" gives
        // 2, but "\xE0\x80" gives 1, because 0x80 is below E0's 0xA0, so that 0x80 gets its own
        // U+FFFD.
        low = 0x80;
        high = 0xBF;
        ++seen;
    }
    // The result is never 0, so repair always moves forward.
    return 1 + seen;
}

}  // namespace

std::string repair(std::string_view text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    // This is only a guess at the size: a single bad byte grows into three bytes of U+FFFD.
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        // ASCII runs are the common case.
        size_t run = pos;
        while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) ++run;
        out.append(text.substr(pos, run - pos));
        pos = run;
        // Stops after a trailing ASCII run, since sequence_length reads text[pos] without checking
        // the bounds.
        if (pos == text.size()) break;
        if (const size_t length = sequence_length(text, pos); length > 0) {
            out.append(text.substr(pos, length));
            pos += length;
        } else {
            out.append(kReplacement);
            pos += ill_formed_length(text, pos);
        }
    }
    return out;
}

// The empty string is valid.
bool is_valid(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t length = sequence_length(text, pos);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

namespace {

// The code point of the well-formed sequence of `length` bytes at text[pos].
char32_t decode_at(std::string_view text, size_t pos, size_t length) {
    // Precondition: length comes from sequence_length at the same pos. For example, "\xE2\x82\xAC"
    // gives 0xE2 & 0x0F = 2, then (2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
    const auto b0 = static_cast<unsigned char>(text[pos]);
    char32_t cp = 0;
    switch (length) {
        case 1: cp = b0; break;
        case 2: cp = b0 & 0x1Fu; break;
        case 3: cp = b0 & 0x0Fu; break;
        default: cp = b0 & 0x07u; break;
    }
    for (size_t i = 1; i < length; ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3Fu);
    }
    return cp;
}

}  // namespace

std::optional<char32_t> next_valid(std::string_view text, size_t& pos) {
    // Checks pos first, so a pos at or past the end gives nullopt without reading anything.
    const size_t length = pos < text.size() ? sequence_length(text, pos) : 0;
    if (length == 0) return std::nullopt;
    const char32_t cp = decode_at(text, pos, length);
    pos += length;
    return cp;
}

// Precondition: pos < text.size(), because text[pos] is read without a check.
char32_t decode_next(std::string_view text, size_t& pos) {
    const size_t length = sequence_length(text, pos);
    // Escapes one byte and moves on by one, unlike repair, so "\xE2\x82" decodes to U+DCE2
    // followed by U+DC82.
    if (length == 0) return kEscapeBase + static_cast<unsigned char>(text[pos++]);
    const char32_t cp = decode_at(text, pos, length);
    pos += length;
    return cp;
}

std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> out;
    // Every code point takes at least one byte, so the vector never grows past this size.
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) out.push_back(decode_next(text, pos));
    return out;
}

void append(std::string& out, char32_t cp) {
    // This is checked before the size ranges; otherwise escapes would come out as three-byte
    // surrogate sequences. U+DC00–U+DC7F do not match here and are encoded normally.
    if (cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF) {
        out.push_back(static_cast<char>(cp - kEscapeBase));
    } else if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char32_t fold(char32_t cp) {
    // Escaped bytes are lone surrogates, which ICU leaves alone; nothing is above U+10FFFF.
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
}

// Lowercases byte by byte for ASCII and keeps escaped bytes. Other code points are folded and
// re-encoded, so the count of code points stays the same while the byte length may change.
std::string fold(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        const char32_t cp = decode_next(text, pos);
        if (cp < 0x80) {
            out.push_back(ascii::lower(static_cast<char>(cp)));
        } else if (cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF) {
            // Copies the single original byte that decode_next escaped.
            out.append(text.substr(start, pos - start));
        } else {
            append(out, fold(cp));
        }
    }
    return out;
}

}  // namespace corvanta::utf8
