// Parsing and writing policies, and extending them with nonces and content hashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/manifest.hpp"
#include "content/csp.hpp"

namespace corvanta::content {
namespace {

using Sources = std::vector<std::string>;

constexpr std::string_view kManifestPolicy = kContentSecurityPolicy;

// Numbers 1, 2, 3... so that expectations can name them.
NonceSource counting() {
    // The counter is captured by value in a mutable lambda, so each NonceSource keeps its own
    // count and each call to counting() starts again at 1.
    return [n = uint64_t{0}]() mutable -> std::optional<uint64_t> { return ++n; };
}

TEST(DirectiveMap, ParsesTheManifestPolicyAndWritesItBack) {
    DirectiveMap map = DirectiveMap::parse(kManifestPolicy);
    ASSERT_EQ(map.directives().size(), 4u);
    // find returns a pointer to the source list, or nullptr when the name is absent.
    EXPECT_EQ(*map.find("default-src"), (Sources{"'self'", "'unsafe-inline'", "'unsafe-eval'"}));
    EXPECT_EQ(*map.find("img-src"), (Sources{"'self'", "asset://localhost", "data:"}));
    // The last part travels as a directive named "asset:".
    EXPECT_EQ(*map.find("asset:"), (Sources{"https://asset.localhost"}));
    // Writing back reproduces the manifest text exactly, byte for byte.
    EXPECT_EQ(map.to_string(), kManifestPolicy);
    EXPECT_EQ(kManifestPolicy.size(), 161u);
}

TEST(DirectiveMap, SplittingRules) {
    // A name given twice keeps its last sources.
    DirectiveMap repeated = DirectiveMap::parse("img-src a; default-src 'self'; img-src b c");
    // The repeated img-src does not add a third entry.
    EXPECT_EQ(repeated.directives().size(), 2u);
    EXPECT_EQ(*repeated.find("img-src"), (Sources{"b", "c"}));

    // Parts are trimmed; inside a part only single spaces split, so runs of spaces give empty sources.
    DirectiveMap spaced = DirectiveMap::parse("  script-src  'self' \t;\nstyle-src x");
    // After trimming, "script-src  'self'" splits at each single space into "script-src", "" and
    // "'self'", which gives the empty first source.
    EXPECT_EQ(*spaced.find("script-src"), (Sources{"", "'self'"}));
    EXPECT_EQ(*spaced.find("style-src"), (Sources{"x"}));

    // Empty parts are no directives.
    DirectiveMap empty_parts = DirectiveMap::parse("default-src 'self';; ;upgrade-insecure-requests;");
    EXPECT_EQ(empty_parts.directives().size(), 2u);
    EXPECT_EQ(empty_parts.find(""), nullptr);
    EXPECT_EQ(*empty_parts.find("upgrade-insecure-requests"), Sources{});
    // Directives are joined with "; ", and a name with no sources is still followed by its
    // separating space.
    EXPECT_EQ(empty_parts.to_string(), "default-src 'self'; upgrade-insecure-requests ");
    EXPECT_TRUE(DirectiveMap::parse("").directives().empty());
}

TEST(Csp, NoncesReplacePlaceholdersLeftToRightThenHashes) {
    std::string document = "<script nonce=\"" + std::string(kScriptNoncePlaceholder) + "\"></script><script nonce=\"" +
                           std::string(kScriptNoncePlaceholder) + "\"></script>";
    DirectiveMap map = DirectiveMap::parse("default-src 'self'");
    const std::string_view hashes[] = {"'sha256-A='", "'sha256-B='"};
    // Placeholders are replaced in document order with 1 and 2. The new script-src then gets
    // 'self', the nonces in the same order, and the hashes in the order given.
    ASSERT_TRUE(add_nonces_and_hashes(document, map, "script-src", kScriptNoncePlaceholder, hashes, counting()));
    EXPECT_EQ(document, "<script nonce=\"1\"></script><script nonce=\"2\"></script>");
    EXPECT_EQ(*map.find("script-src"), (Sources{"'self'", "'nonce-1'", "'nonce-2'", "'sha256-A='", "'sha256-B='"}));
}

TEST(Csp, DirectiveIsExtendedOnlyWhenThereIsSomethingToAdd) {
    std::string document = "<p>no placeholder</p>";
    DirectiveMap map = DirectiveMap::parse("default-src 'self'");
    // With no placeholder and no hashes the call still succeeds, but leaves both map and document
    // untouched.
    ASSERT_TRUE(add_nonces_and_hashes(document, map, "style-src", kStyleNoncePlaceholder, {}, counting()));
    EXPECT_EQ(map.find("style-src"), nullptr);
    EXPECT_EQ(document, "<p>no placeholder</p>");

    // An existing 'self' is not repeated.
    DirectiveMap with_self = DirectiveMap::parse("script-src https://cdn.example 'self'");
    const std::string_view hashes[] = {"'sha256-A='"};
    ASSERT_TRUE(add_nonces_and_hashes(document, with_self, "script-src", kScriptNoncePlaceholder, hashes, counting()));
    // New sources go after the existing ones, and the 'self' already present is not added again.
    EXPECT_EQ(*with_self.find("script-src"), (Sources{"https://cdn.example", "'self'", "'sha256-A='"}));
}

TEST(Csp, RandomSourceFailureIsAnError) {
    std::string document(kStyleNoncePlaceholder);
    DirectiveMap map;
    auto failing = []() -> std::optional<uint64_t> { return std::nullopt; };
    // A nonce source that returns nothing makes the whole call fail.
    EXPECT_FALSE(add_nonces_and_hashes(document, map, "style-src", kStyleNoncePlaceholder, {}, failing));
}

TEST(Csp, ModificationSwitch) {
    const std::string document = "<style nonce=\"" + std::string(kStyleNoncePlaceholder) + "\"></style>";
    const ContentHash hashes[] = {{HashKind::Script, "'sha256-S='"}, {HashKind::Style, "'sha256-T='"}};
    const struct {
        CspModificationSwitch modification;
        bool script, style;
    } cases[] = {
        {{false}, true, true},
        {{true}, false, false},
        {{std::vector<std::string>{"script-src"}}, false, true},
        {{std::vector<std::string>{}}, true, true},
    };
    for (const auto& c : cases) {
        // counting() is new in each iteration, so the single style placeholder always gets nonce
        // 1.
        auto processed = apply_policy(document, std::string("default-src 'self'"), hashes, c.modification, counting());
        ASSERT_TRUE(processed);
        DirectiveMap map = DirectiveMap::parse(*processed->policy);
        // false changes both directives and true changes neither; a list blocks only the
        // directives it names, so an empty list blocks nothing.
        EXPECT_EQ(map.find("script-src") != nullptr, c.script);
        EXPECT_EQ(map.find("style-src") != nullptr, c.style);
        // Placeholders are left as they are where the switch forbids the change.
        EXPECT_EQ(processed->text.find(kStyleNoncePlaceholder) == std::string::npos, c.style);
        if (c.style) {
            // Only the Style hash reaches style-src, and the Script hash is kept out of it.
            EXPECT_EQ(*map.find("style-src"), (Sources{"'self'", "'nonce-1'", "'sha256-T='"}));
        }
    }
}

TEST(Csp, WithoutPolicyTheDocumentIsUnchanged) {
    std::string document = "<script nonce=\"" + std::string(kScriptNoncePlaceholder) + "\"></script>";
    const ContentHash hashes[] = {{HashKind::Script, "'sha256-S='"}};
    // Without a policy nothing is rewritten: placeholders stay in the text even though hashes and
    // a nonce source are given.
    auto processed = apply_policy(document, std::nullopt, hashes, {}, counting());
    ASSERT_TRUE(processed);
    EXPECT_EQ(processed->text, document);
    EXPECT_FALSE(processed->policy);
}

}  // namespace
}  // namespace corvanta::content
