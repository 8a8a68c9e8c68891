// SHA-256, Base64, percent-decoding and lossy UTF-8 against published vectors.
#include <gtest/gtest.h>

#include <string>

#include "support/base64.hpp"
#include "support/percent.hpp"
#include "support/sha256.hpp"
#include "support/utf8.hpp"

namespace corvanta {
namespace {

std::string hex(const Sha256::Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// FIPS 180-4 examples (NIST CSRC "SHA256.pdf", "SHA2_Additional.pdf").
TEST(Sha256, MatchesPublishedVectors) {
    EXPECT_EQ(hex(Sha256::of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(Sha256::of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(Sha256::of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex(Sha256::of(std::string(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Lengths around the 55/56/64-byte padding boundaries, fed in uneven pieces: the same digest as one piece.
TEST(Sha256, IncrementalUpdatesGiveTheSameDigest) {
    for (size_t length : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        std::string text(length, '\0');
        for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
        Sha256 pieces;
        size_t at = 0;
        for (size_t step = 1; at < length; step = step * 2 + 1) {
            size_t n = std::min(step, length - at);
            pieces.update(std::string_view(text).substr(at, n));
            at += n;
        }
        EXPECT_EQ(pieces.finish(), Sha256::of(text)) << "length " << length;
    }
}

// RFC 4648, section 10.
TEST(Base64, MatchesRfc4648Vectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) EXPECT_EQ(base64::encode(plain), encoded) << plain;
    EXPECT_EQ(base64::encode(std::string("\xFB\xFF\xBF", 3)), "+/+/");  // the two non-alphanumeric digits
}

// The source expression of the empty text, as browsers' developer consoles print it.
TEST(Base64, EmptyTextHashSource) {
    EXPECT_EQ(base64::encode(Sha256::of("")), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
}

TEST(Percent, DecodesToValidUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"/%61ssets/x.css", "/assets/x.css"},
        {"%2F%2f", "//"},                        // hex digits in either case
        {"100%", "100%"},                        // a "%" without two hex digits stays
        {"%4", "%4"},
        {"%zz%4g", "%zz%4g"},
        {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},  // UTF-8 sequences pass
        {"%FF", "\xEF\xBF\xBD"},                 // an invalid byte becomes U+FFFD
        {"a%C3", "a\xEF\xBF\xBD"},               // a truncated sequence too
        {"%00", std::string(1, '\0')},
        {"+", "+"},                              // no form decoding
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(percent::decode_utf8(in), out) << in;
}

// One U+FFFD per maximal ill-formed subsequence (Unicode 15, table 3-8; WHATWG Encoding, UTF-8 decoder).
TEST(Utf8, RepairsLikeTheEncodingStandard) {
    const std::string R = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain ascii", "plain ascii"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},           // four-byte sequence kept
        {"\xC0\xAF", R + R},                                 // overlong lead bytes are never valid
        {"\xE0\x80\xAF", R + R + R},                         // overlong three-byte form
        {"\xED\xA0\x80", R + R + R},                         // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},                 // above U+10FFFF
        {"\xE2\x82", R},                                     // truncated at the end: one replacement
        {"\xE2\x82x", R + "x"},                              // truncated before ASCII
        {"\xF0\x9F\x98", R},
        {"\x80\xBF", R + R},                                 // stray continuation bytes
        {"\xEF\xBB\xBF<", "\xEF\xBB\xBF<"},                  // a byte order mark is kept
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(utf8::repair(in), out);
        EXPECT_TRUE(utf8::is_valid(utf8::repair(in)));
    }
    EXPECT_FALSE(utf8::is_valid("\xC3"));
}

}  // namespace
}  // namespace corvanta
