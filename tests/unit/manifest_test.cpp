/*
 * Pins the values build_manifest compiles in and checks the shell-open rule's regular expression
 * against a table of targets. The manifest test compares each field with a literal; the pattern
 * test compiles kShellOpenPattern once and runs search on every case.
 */
#include "app/manifest.hpp"
#include "support/regex.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace corvanta;

TEST(Manifest, HoldsTheCompiledInValues) {
    Manifest m = build_manifest();
    EXPECT_EQ(m.identity.product_name, "Corvanta");
    EXPECT_EQ(m.identity.version, "1.0.0");
    // Reverse-domain, three labels, 18 characters.
    EXPECT_EQ(m.identity.identifier.size(), 18u);
    EXPECT_EQ(std::count(m.identity.identifier.begin(), m.identity.identifier.end(), '.'), 2);
    EXPECT_EQ(m.packaging.identifier, m.identity.identifier);
    ASSERT_TRUE(m.security.csp.has_value());
    // 161 is the length of the literal below: 50, 40, 41 and 30 characters for the four directives
    // with their separators.
    EXPECT_EQ(m.security.csp->size(), 161u);
    EXPECT_EQ(*m.security.csp,
              "default-src 'self' 'unsafe-inline' 'unsafe-eval'; img-src 'self' asset://localhost data:; "
              "font-src 'self' asset://localhost data:; asset: https://asset.localhost");
    EXPECT_FALSE(m.security.dev_csp.has_value());
    EXPECT_FALSE(m.security.freeze_prototype);
    // std::get throws if the variant does not hold a bool, so this also pins which alternative is
    // stored.
    EXPECT_EQ(std::get<bool>(m.security.csp_modification_disabled), false);
    EXPECT_TRUE(m.security.remote_access.empty());
    EXPECT_FALSE(m.security.plain_http);
    EXPECT_EQ(m.bridge.pattern, "brownfield");
    // The file-system scope and the asset scope must list the same four patterns in the same
    // order.
    const std::vector<std::string> patterns = {"$APPDATA/*", "$APPDATA/**/*", "$APPDATA/assets/*", "$DOWNLOAD/*"};
    EXPECT_EQ(m.bridge.fs_scope.allow, patterns);
    EXPECT_EQ(m.bridge.asset_scope.allow, patterns);
    EXPECT_TRUE(m.bridge.fs_scope.deny.empty());
    EXPECT_FALSE(m.bridge.fs_scope.require_literal_leading_dot.has_value());
    EXPECT_TRUE(m.bridge.http_scope.empty());
    EXPECT_TRUE(m.bridge.shell_scope.empty());
    EXPECT_EQ(m.bridge.shell_open_pattern.size(), 42u);
    EXPECT_EQ(m.build.content_dir, "../dist");
    EXPECT_FALSE(m.build.global_api_object);
    EXPECT_FALSE(m.updater.active);
    EXPECT_TRUE(m.updater.endpoints.empty());
    EXPECT_TRUE(m.updater.public_key.empty());
    EXPECT_EQ(m.windows, 0u);
    EXPECT_TRUE(m.plugins.empty());
    EXPECT_EQ(m.packaging.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png", "icons/icon.icns",
                                                           "icons/icon.ico"}));
}

// Targets from the shell-open rule: the four prefixes followed by a word character and one more character.
TEST(ShellOpenPattern, AcceptsOnlyTheFourPrefixesWithAWord) {
    auto regex = Regex::compile(kShellOpenPattern);
    // ok() is checked before the cases, so a pattern that fails to compile stops the test instead
    // of failing every row.
    ASSERT_TRUE(regex.ok());
    struct Case {
        const char* target;
        bool matches;
    };
    // A single character after the prefix fails, upper-case prefixes fail, and a leading space
    // fails, so the match must start at the first character. "+" and a third "/" are not word
    // characters.
    const Case cases[] = {
        {"https://ab", true},   {"http://ab", true},    {"mailto:ab", true},   {"tel:12", true},
        {"https://a", false},   {"http://a", false},    {"mailto:a", false},   {"tel:1", false},
        {"tel:+4912345", false}, {"HTTPS://ab", false}, {"MAILTO:ab", false},  {"TEL:12", false},
        {"HTTP://ab", false},   {" https://ab", false}, {"file:///etc/passwd", false},
        {"file://host/x", false}, {"https:///ab", false}, {"ftp://ab", false},
        {"https://例子.测试", true},  // \w is Unicode-aware
        {"https://éa", true},   {"https://_x", true},   {"https://a\n", false},  // "." stops only at "\n"
        {"https://a\r", true},  {"https://a\u2028", true},
        {"https://example.com/path?q=1", true}, {"", false},
    };
    // search answers only whether there is a match, which is all the table records.
    for (const auto& c : cases) EXPECT_EQ(regex->search(c.target), c.matches) << c.target;
}
