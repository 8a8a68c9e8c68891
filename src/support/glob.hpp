// Glob patterns over paths, with the match options path scopes need.
//
// Syntax: "?" one character, "*" any run of characters, "[abc]" "[a-z]" "[!x]" "[^x]" one character of a
// class ("]" is literal first in a class, "-" first or last; nothing is escaped inside a class), and "**" as
// a whole path component: any number of whole components ("a/**/b" matches "a/b" and "a/x/y/b"; a final
// "a/**" matches everything below "a/"). A separator in the pattern matches any separator in the path.
// Where "\" is not a separator it escapes the next character; where it is, escape with a class: "[[]",
// "[*]", "[?]". Patterns and paths are UTF-8; a byte outside a well-formed sequence stands for itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace corvanta::glob {

enum class Separators : uint8_t { Slash, SlashAndBackslash };

struct Options {
    // Off: letters match under Unicode simple case folding ("É" matches "é", "K" the Kelvin sign).
    bool case_sensitive = true;
    // On: "*", "?" and classes never match a separator; only "**" crosses folders.
    bool literal_separator = false;
    // On: a "." that begins a path component is matched only by a "." written in the pattern.
    bool literal_leading_dot = false;
    Separators separators = Separators::Slash;
};

// A path decoded once, for testing against many patterns compiled with the same options.
class Subject {
public:
    Subject(std::string_view path, const Options& options);

private:
    friend class Pattern;
    std::string path_;
    bool folded_ = false;
    Separators separators_;
    std::vector<char32_t> chars_;  // case-folded unless case-sensitive
    std::vector<uint8_t> flags_;   // per character: separator, component start
};

class Pattern {
public:
    // The error text says what is wrong and where ("unclosed character class at byte 4").
    static Result<Pattern> compile(std::string_view text, const Options& options);

    bool matches(std::string_view path) const;
    bool matches(const Subject& path) const;

    const std::string& text() const { return text_; }
    const Options& options() const { return options_; }

private:
    enum class Kind : uint8_t { Literal, Separator, AnyChar, AnySequence, AnyFolders, AnyRest, Class };
    struct Token {
        Kind kind;
        char32_t value;  // Literal: the (folded) character; Class: index into classes_
    };
    struct CharClass {
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };

    bool class_matches(const CharClass& cls, char32_t c) const;
    bool run(const Subject& path) const;

    std::string text_;
    Options options_;
    std::vector<Token> tokens_;
    std::vector<CharClass> classes_;
    size_t literal_prefix_ = 0;  // leading tokens that are Literal or Separator
};

// Escapes every character that the pattern syntax would read as special, so the pattern matches only
// the text itself.
std::string escape(std::string_view text, Separators separators);

bool is_separator(char32_t c, Separators separators);

}  // namespace corvanta::glob
