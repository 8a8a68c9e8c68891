/*
 * Checks glob pattern compilation and matching in four ways: a table of pattern, path and option
 * cases; exact compile error messages with byte offsets; round trips through escape; and a
 * randomized comparison against the recursive ReferenceGlob. Each test compiles a Pattern once
 * with a set of Options and then calls matches on one or more paths. Options combine case
 * sensitivity, whether wildcards may cross separators, whether a leading dot must be matched
 * literally, and which characters count as separators.
 */
#include "support/glob.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../common/glob_reference.hpp"

using corvanta::glob::Options;
using corvanta::glob::Pattern;
using corvanta::glob::Separators;

namespace {

// Always sets literal_separator, so "*", "?" and classes never match a separator; only "**" may
// cross one.
Options scope_options(Separators separators, bool case_sensitive, bool literal_dot = false) {
    Options o;
    o.case_sensitive = case_sensitive;
    o.literal_separator = true;
    o.literal_leading_dot = literal_dot;
    o.separators = separators;
    return o;
}

const Options kLinux = scope_options(Separators::Slash, true);
const Options kWindows = scope_options(Separators::SlashAndBackslash, false);
const Options kHidden = scope_options(Separators::Slash, true, true);
// Positional fields. As the "/a?b" and "/a[!x]b" cases below show, kLoose lets single-component
// wildcards and classes match "/".
const Options kLoose = {true, false, false, Separators::Slash};

// One table row: the pattern is compiled with options and matched against path, and the result
// must equal expected.
struct Case {
    const char* pattern;
    const char* path;
    Options options;
    bool expected;
};

}  // namespace

TEST(Glob, MatchesTable) {
    const std::vector<Case> cases = {
        // "*" and "?" stay inside one component; "**" crosses any number of them.
        {"/a/*", "/a/b", kLinux, true},
        {"/a/*", "/a/b/c", kLinux, false},
        {"/a/*", "/a/", kLinux, true},
        {"/a/*", "/a", kLinux, false},
        {"/a/**/*", "/a/b", kLinux, true},
        {"/a/**/*", "/a/b/c/d", kLinux, true},
        {"/a/**/*", "/a", kLinux, false},
        {"/a/**", "/a/b/c", kLinux, true},
        {"/a/**", "/ab", kLinux, false},
        {"/a/**/b", "/a/b", kLinux, true},
        {"/a/**/b", "/a/x/y/b", kLinux, true},
        {"/a/**/b", "/a/xb", kLinux, false},
        {"**", "/any/thing", kLinux, true},
        {"/a/?", "/a/b", kLinux, true},
        {"/a?b", "/a/b", kLinux, false},
        {"/a?b", "/a/b", kLoose, true},
        {"/a*", "/a/b/c", kLoose, true},
        // Classes.
        {"/[abc]", "/b", kLinux, true},
        {"/[a-c]x", "/cx", kLinux, true},
        {"/[!a-c]", "/d", kLinux, true},
        {"/[^a-c]", "/b", kLinux, false},
        {"/[]]", "/]", kLinux, true},
        {"/[a-]", "/-", kLinux, true},
        {"/a[!x]b", "/a/b", kLinux, false},
        {"/a[/]b", "/a/b", kLinux, false},
        {"/a[!x]b", "/a/b", kLoose, true},
        // Escapes: "\" where it is no separator, classes everywhere.
        {"/a\\*", "/a*", kLinux, true},
        {"/a\\*", "/ab", kLinux, false},
        {"/a[*]", "/a*", kLinux, true},
        {"/a[[]1]", "/a[1]", kLinux, true},
        {"/a[[]1]", "/a1", kLinux, false},
        {"C:\\a\\[?]", "C:\\a\\?", kWindows, true},
        {"C:\\a\\[?]", "C:\\a\\x", kWindows, false},
        // Windows: either separator, any letter case.
        {"C:\\Users\\*", "c:/users/x.txt", kWindows, true},
        {"C:/Users/**/*", "C:\\USERS\\a\\b", kWindows, true},
        {"C:\\Users\\*", "C:\\Users\\a\\b", kWindows, false},
        {"/a/*", "/A/b", kLinux, false},
        // Case folding beyond ASCII.
        {"/É", "/é", kWindows, true},
        {"/straße", "/STRAẞE", kWindows, true},
        {"/k", "/\u212A", kWindows, true},  // Kelvin sign
        {"/[a-z]", "/\u212A", kWindows, true},
        {"/[A-Z]", "/\u017F", kWindows, true},  // long s folds to s
        {"/[!a-z]", "/K", kWindows, false},
        {"/straße", "/strasse", kWindows, false},  // simple folding keeps one character for one
        // Leading dot.
        {"/a/*", "/a/.env", kLinux, true},
        {"/a/*", "/a/.env", kHidden, false},
        {"/a/.*", "/a/.env", kHidden, true},
        {"/a/?env", "/a/.env", kHidden, false},
        {"/a/**/*", "/a/.git/x", kHidden, false},
        {"/a/**", "/a/b/.git", kHidden, false},
        {"/a/*.txt", "/a/x.txt", kHidden, true},
        {"/a/x*", "/a/x.y", kHidden, true},
        // Bytes outside UTF-8 stand for themselves.
        {"/\xff*", "/\xff" "a", kLinux, true},
        {"/?", "/\xff", kLinux, true},
    };
    for (const Case& c : cases) {
        auto compiled = Pattern::compile(c.pattern, c.options);
        // Every table pattern must compile, so a failure here is a test bug, and the message names
        // the pattern and the error.
        ASSERT_TRUE(compiled.ok()) << c.pattern << ": " << compiled.error().message;
        EXPECT_EQ(compiled->matches(c.path), c.expected) << c.pattern << " against " << c.path;
    }
}

// Offsets count from 0. In "/a/[bc" the "[" is byte 3, in "/a/[z-a]" the reversed range starts at
// "z", byte 4, and in "/a/b**" the "**" starts at byte 4.
TEST(Glob, CompileErrorsSayWhatAndWhere) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"/a/[bc", "unclosed character class at byte 3"},
        {"/a/[!]", "unclosed character class at byte 3"},
        {"/a/[z-a]", "reversed range in character class at byte 4"},
        {"/a/b**", "\"**\" must stand alone between separators at byte 4"},
        {"/a/**b", "\"**\" must stand alone between separators at byte 3"},
        {"/a/***", "\"**\" must stand alone between separators at byte 3"},
        {"/a\\", "dangling \"\\\" at the end of the pattern"},
    };
    for (const auto& [pattern, message] : cases) {
        auto compiled = Pattern::compile(pattern, kLinux);
        ASSERT_FALSE(compiled.ok()) << pattern;
        EXPECT_EQ(compiled.error().message, message) << pattern;
    }
    // Under Windows rules "\" is a separator, never an escape.
    EXPECT_TRUE(Pattern::compile("C:\\a\\", kWindows).ok());
}

TEST(Glob, EscapedTextMatchesOnlyItself) {
    const std::vector<std::string> names = {"a[1].txt", "b*.txt", "c?.txt", "d[!x]", "e\\*", "f]"};
    const std::vector<std::string> others = {"a1.txt", "b.txt", "bb.txt", "cc.txt", "dy", "e\\x", "ex", "f"};
    for (const std::string& name : names) {
        for (Separators seps : {Separators::Slash, Separators::SlashAndBackslash}) {
            // Under Windows separators a backslash in the name would split it into two components,
            // so such names are tested only with "/" alone.
            if (seps == Separators::SlashAndBackslash && name.find('\\') != std::string::npos) continue;
            // Case-sensitive only for Slash, so the Windows run also checks that escaping holds
            // under case folding.
            const Options o = scope_options(seps, seps == Separators::Slash);
            auto compiled = Pattern::compile("/dir/" + corvanta::glob::escape(name, seps), o);
            ASSERT_TRUE(compiled.ok()) << name;
            EXPECT_TRUE(compiled->matches("/dir/" + name)) << name;
            for (const std::string& other : others) {
                EXPECT_FALSE(compiled->matches("/dir/" + other)) << name << " against " << other;
            }
        }
    }
}

// The automaton against the recursive reference, on random short patterns and paths drawn from the
// characters that matter: separators, wildcards, class syntax, dots, letters with case variants.
TEST(Glob, AgreesWithReference) {
    // "**" is one token, so a drawn pattern can contain a real double star as well as "*" pairs
    // that came from separate draws.
    const std::vector<std::string> pattern_alphabet = {
        "a", "b", "A", ".", "/", "\\", "*", "**", "?", "[", "]", "!", "-", "é", "É", "k", "\u212A", "ß",
        "\u1E9E", "s", "\u017F", "z", "\xff"};
    const std::vector<std::string> path_alphabet = {"a", "b", "A", ".", "/", "\\", "é", "É", "K", "\u212A",
                                                    "s", "S", "\u017F", "ß", "\u1E9E", "-", "]", "*", "\xff"};
    // A fixed seed keeps the 30000 draws identical on every run, so any failure can be reproduced.
    std::mt19937 rng(20240611);
    auto draw = [&](const std::vector<std::string>& alphabet, size_t max) {
        std::vector<std::string> out;
        // The length is drawn from 0 to max inclusive, so empty patterns and paths are covered
        // too.
        const size_t n = std::uniform_int_distribution<size_t>(0, max)(rng);
        for (size_t i = 0; i < n; ++i) out.push_back(alphabet[rng() % alphabet.size()]);
        return out;
    };
    auto join = [](const std::vector<std::string>& parts) {
        std::string out;
        for (const auto& part : parts) out += part;
        return out;
    };
    // A path that the pattern may well match: wildcards and class syntax replaced by path characters.
    auto near = [&](const std::vector<std::string>& pattern) {
        std::string out;
        for (const auto& part : pattern) {
            if (part == "*" || part == "**") {
                for (auto& c : draw(path_alphabet, 2)) out += c;
            } else if (part == "?" || part == "[" || part == "]" || part == "!" || rng() % 8 == 0) {
                out += path_alphabet[rng() % path_alphabet.size()];
            } else {
                out += part;
            }
        }
        return out;
    };
    size_t compiled = 0, matched = 0;
    for (int i = 0; i < 30000; ++i) {
        Options o;
        // Bits 0 to 3 pick the four options, and bit 4 picks a fully random path over a near one.
        const auto bits = static_cast<unsigned>(rng());
        o.case_sensitive = bits & 1;
        o.literal_separator = bits & 2;
        o.literal_leading_dot = bits & 4;
        o.separators = (bits & 8) ? Separators::SlashAndBackslash : Separators::Slash;
        const auto parts = draw(pattern_alphabet, 8);
        const std::string pattern = join(parts);
        const std::string path = (bits & 16) ? join(draw(path_alphabet, 10)) : near(parts);
        const auto expected = corvanta::testing::ReferenceGlob::match(pattern, path, o);
        const auto actual = Pattern::compile(pattern, o);
        // The automaton must reject exactly the patterns for which the reference returns no value,
        // for example "[z-a]".
        ASSERT_EQ(actual.ok(), expected.has_value()) << "pattern " << pattern;
        if (!expected) continue;
        ++compiled;
        ASSERT_EQ(actual->matches(path), *expected)
            << "pattern " << pattern << " path " << path << " options " << (bits & 15);
        matched += *expected;
    }
    // The draw must exercise both outcomes.
    EXPECT_GT(compiled, 5000u);
    EXPECT_GT(matched, 2000u);
}
