/*
 * Exercises the small support helpers, one test each: semantic version parsing and printing, Z85
 * byte encoding, random version 4 UUIDs, markup escaping with or without quotes, and escaping text
 * before it goes into a log line. Each test compares exact outputs, so any change to an output
 * format must update these strings.
 */
#include "support/log_text.hpp"
#include "support/markup.hpp"
#include "support/random.hpp"
#include "support/semver.hpp"
#include "support/z85.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace corvanta;

TEST(SemVer, ParsesValidVersions) {
    struct Case {
        const char* text;
        SemVer expected;
    };
    // The last case, 2^64 - 1, is the largest major number that fits; one more is among the
    // refused texts below.
    const Case cases[] = {
        {"1.0.0", {1, 0, 0, {}, {}}},
        {"0.0.0", {0, 0, 0, {}, {}}},
        {"10.20.30", {10, 20, 30, {}, {}}},
        {"1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
        {"1.0.0-0A.is.legal", {1, 0, 0, {"0A", "is", "legal"}, {}}},
        {"1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
        {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
        {"1.0.0+0.build.1-rc.10000aaa-kk-0.1", {1, 0, 0, {}, {"0", "build", "1-rc", "10000aaa-kk-0", "1"}}},
        {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, {}, {}}},
    };
    for (const auto& c : cases) {
        auto v = parse_semver(c.text);
        ASSERT_TRUE(v.ok()) << c.text << ": " << v.error().message;
        EXPECT_EQ(*v, c.expected) << c.text;
        EXPECT_EQ(v->to_string(), c.text);
    }
}

TEST(SemVer, RefusesInvalidVersions) {
    // Refused for too few or too many numeric parts, leading zeros in numeric parts or numeric
    // pre-release identifiers, empty identifiers, a prefix or surrounding space, an underscore,
    // overflow past 2^64 - 1, and a second plus sign.
    for (const char* text : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-01", "1.0.0-", "1.0.0+",
                             "1.0.0-a..b", "v1.0.0", " 1.0.0", "1.0.0 ", "1.0.0-a_b", "-1.0.0",
                             "18446744073709551616.0.0", "1.0.0+a+b"}) {
        EXPECT_FALSE(parse_semver(text).ok()) << text;
    }
}

// Z85 turns each 4 bytes into 5 characters, so 8 bytes give 10; an input whose length is not a
// multiple of 4, or text with a character outside the alphabet, yields an empty optional.
TEST(Z85, EncodesTheReferenceVectorAndRoundTrips) {
    // The reference vector of the Z85 definition.
    const uint8_t hello[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85::encode(hello), "HelloWorld");
    EXPECT_EQ(z85::decode("HelloWorld"), std::vector<uint8_t>(std::begin(hello), std::end(hello)));
    EXPECT_FALSE(z85::encode(std::vector<uint8_t>(3)).has_value());
    EXPECT_FALSE(z85::decode("Hello~orld").has_value());
    EXPECT_FALSE(z85::decode("%%%%%").has_value());  // above 2^32
}

TEST(SecureRandom, UuidsAreVersionFourAndDistinct) {
    std::set<std::string> seen;
    // The third group must start with 4 (the version) and the fourth with 8, 9, a or b (the
    // variant), all in lower case hex.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    for (int i = 0; i < 100; ++i) {
        auto id = random::uuid_v4();
        ASSERT_TRUE(id.has_value());
        EXPECT_TRUE(std::regex_match(*id, form)) << *id;
        seen.insert(*id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Markup, EscapesTextAndQuotesWhenAsked) {
    const std::string_view text = "<a href=\"x\">Tom's &amp;</a>";
    // An existing entity is escaped again, so &amp; becomes &amp;amp;; only the Escaped mode also
    // turns double quotes into &quot; and apostrophes into &#39;.
    EXPECT_EQ(markup::escape(text, markup::Quotes::Kept), "&lt;a href=\"x\"&gt;Tom's &amp;amp;&lt;/a&gt;");
    EXPECT_EQ(markup::escape(text, markup::Quotes::Escaped),
              "&lt;a href=&quot;x&quot;&gt;Tom&#39;s &amp;amp;&lt;/a&gt;");
    EXPECT_EQ(markup::escape("", markup::Quotes::Escaped), "");
}

TEST(LogText, EscapesWhatCouldBreakOrDriveALine) {
    struct Case {
        std::string_view text;
        std::string_view escaped;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"", ""},
        {"assets/a b.png", "assets/a b.png"},
        // Kept: backslashes, quotes, letters beyond ASCII, U+00A0 (after C1) and U+2027 (before the separators).
        {"C:\\x\\u000a \"é\" \u00a0\u2027\u202a", "C:\\x\\u000a \"é\" \u00a0\u2027\u202a"},
        {"a\r\nAsset `x` found", "a\\u000d\\u000aAsset `x` found"},
        {"\0\t\x1b[2J\x1f"sv, "\\u0000\\u0009\\u001b[2J\\u001f"},
        {"\x7f", "\\u007f"},
        {"\u0080\u0085\u009b[31m\u009f", "\\u0080\\u0085\\u009b[31m\\u009f"},
        {"a\u2028b\u2029c", "a\\u2028b\\u2029c"},
        // Bytes outside well-formed UTF-8, a lone 0x9B among them, one escape each.
        {"\x9b[2J \xc3 \xe2\x80 \xff", "\\x9b[2J \\xc3 \\xe2\\x80 \\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(log_text::escape(c.text), c.escaped);
    }
}
