/*
 * Compiles a glob's text into a flat token list, then matches paths by stepping a set of pattern
 * positions over them all at once. Subject decodes a path once, flags its separators and component
 * starts, and optionally case-folds it. compile turns the text into tokens plus a side list of
 * character classes, and counts the leading tokens that each match one fixed character. run checks
 * that prefix directly and simulates the rest. Case-insensitive matching folds both sides, and
 * classes test every case variant through a fold table built on first use.
 */
#include "support/glob.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "support/utf8.hpp"

namespace corvanta::glob {

namespace {

// These are bit flags per path character; a separator at position 0 or right after another
// separator carries both.
constexpr uint8_t kSeparator = 1;
constexpr uint8_t kComponentStart = 2;

// Every code point whose simple case folding is f, for each f shared by two or more code points. Built on
// first use from ICU's data, so a class can be tested against all case variants of a character.
const std::unordered_map<char32_t, std::vector<char32_t>>& fold_classes() {
    static const auto table = [] {
        std::unordered_map<char32_t, std::vector<char32_t>> t;
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            // Skips the surrogate block, which holds no characters to fold.
            if (c == 0xD800) c = 0xE000;
            const char32_t f = utf8::fold(c);
            if (f != c) t[f].push_back(c);
        }
        for (auto& [f, members] : t) {
            // Adds the target itself when it is its own folding, so the list holds every character
            // that folds to f.
            if (utf8::fold(f) == f) members.push_back(f);
        }
        return t;
    }();
    return table;
}

std::string at_byte(size_t offset) { return " at byte " + std::to_string(offset); }

}  // namespace

bool is_separator(char32_t c, Separators separators) {
    return c == '/' || (c == '\\' && separators == Separators::SlashAndBackslash);
}

Subject::Subject(std::string_view path, const Options& options)
    : path_(path),
      folded_(!options.case_sensitive),
      separators_(options.separators),
      chars_(utf8::decode(path)) {
    flags_.resize(chars_.size());
    // The first character and each character right after a separator begin a component; in "a/.b"
    // the "." is a start, which literal_leading_dot needs.
    bool start = true;
    for (size_t i = 0; i < chars_.size(); ++i) {
        const bool sep = is_separator(chars_[i], separators_);
        flags_[i] = static_cast<uint8_t>((sep ? kSeparator : 0) | (start ? kComponentStart : 0));
        start = sep;
        if (folded_) chars_[i] = utf8::fold(chars_[i]);
    }
}

Result<Pattern> Pattern::compile(std::string_view text, const Options& options) {
    Pattern p;
    p.text_ = std::string(text);
    p.options_ = options;
    const bool backslash_escapes = options.separators == Separators::Slash;
    auto literal = [&](char32_t c) {
        return Token{Kind::Literal, options.case_sensitive ? c : utf8::fold(c)};
    };
    auto at_boundary = [&] {
        return p.tokens_.empty() || p.tokens_.back().kind == Kind::Separator ||
               p.tokens_.back().kind == Kind::AnyFolders;
    };

    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        const char32_t c = utf8::decode_next(text, pos);
        if (c == '*') {
            size_t stars = 1;
            // Counts the whole run of stars: one is AnySequence, two form "**", and three or more
            // are rejected.
            while (pos < text.size() && text[pos] == '*') {
                ++stars;
                ++pos;
            }
            if (stars == 1) {
                p.tokens_.push_back({Kind::AnySequence, 0});
                continue;
            }
            if (stars > 2 || !at_boundary()) {
                return Error{"\"**\" must stand alone between separators" + at_byte(start)};
            }
            if (pos == text.size()) {
                p.tokens_.push_back({Kind::AnyRest, 0});
                continue;
            }
            size_t after = pos;
            if (!is_separator(utf8::decode_next(text, after), options.separators)) {
                return Error{"\"**\" must stand alone between separators" + at_byte(start)};
            }
            pos = after;
            p.tokens_.push_back({Kind::AnyFolders, 0});
        } else if (c == '?') {
            p.tokens_.push_back({Kind::AnyChar, 0});
        } else if (c == '[') {
            CharClass cls;
            if (pos < text.size() && (text[pos] == '!' || text[pos] == '^')) {
                cls.negated = true;
                ++pos;
            }
            bool first = true;
            bool closed = false;
            while (pos < text.size()) {
                const size_t item = pos;
                const char32_t lo = utf8::decode_next(text, pos);
                // A "]" right after "[" or "[!" is a member, not the end of the class.
                if (lo == ']' && !first) {
                    closed = true;
                    break;
                }
                first = false;
                // A "-" forms a range only with a character after it other than "]", so "[a-]"
                // holds "a" and "-".
                if (pos + 1 < text.size() && text[pos] == '-' && text[pos + 1] != ']') {
                    ++pos;
                    const char32_t hi = utf8::decode_next(text, pos);
                    if (hi < lo) return Error{"reversed range in character class" + at_byte(item)};
                    cls.ranges.emplace_back(lo, hi);
                } else {
                    cls.ranges.emplace_back(lo, lo);
                }
            }
            if (!closed) return Error{"unclosed character class" + at_byte(start)};
            p.tokens_.push_back({Kind::Class, static_cast<char32_t>(p.classes_.size())});
            p.classes_.push_back(std::move(cls));
        } else if (c == '\\' && backslash_escapes) {
            if (pos == text.size()) return Error{"dangling \"\\\" at the end of the pattern"};
            const char32_t escaped = utf8::decode_next(text, pos);
            if (is_separator(escaped, options.separators)) {
                p.tokens_.push_back({Kind::Separator, 0});
            } else {
                p.tokens_.push_back(literal(escaped));
            }
        } else if (is_separator(c, options.separators)) {
            p.tokens_.push_back({Kind::Separator, 0});
        } else {
            p.tokens_.push_back(literal(c));
        }
    }
    // Each prefix token matches exactly one path character at the same index, which run checks
    // without the automaton.
    while (p.literal_prefix_ < p.tokens_.size() &&
           (p.tokens_[p.literal_prefix_].kind == Kind::Literal ||
            p.tokens_[p.literal_prefix_].kind == Kind::Separator)) {
        ++p.literal_prefix_;
    }
    return p;
}

bool Pattern::class_matches(const CharClass& cls, char32_t c) const {
    auto in_ranges = [&](char32_t x) {
        return std::any_of(cls.ranges.begin(), cls.ranges.end(),
                           [x](const auto& r) { return r.first <= x && x <= r.second; });
    };
    bool in = false;
    if (options_.case_sensitive) {
        in = in_ranges(c);
    } else {
        // c is folded: the class matches when it holds any character that folds to c.
        const auto& table = fold_classes();
        // Ranges are kept unfolded, so the class is tested against every character that folds to
        // c; when c shares its folding with no other character, it stands only for itself.
        const auto it = table.find(c);
        if (it == table.end()) {
            in = in_ranges(c);
        } else {
            in = std::any_of(it->second.begin(), it->second.end(), in_ranges);
        }
    }
    // Negation flips the result only after case variants have been taken into account.
    return in != cls.negated;
}

bool Pattern::matches(std::string_view path) const { return run(Subject(path, options_)); }

bool Pattern::matches(const Subject& path) const {
    // A Subject prepared with other folding or separators is rebuilt from its raw text.
    if (path.folded_ != !options_.case_sensitive || path.separators_ != options_.separators) {
        return run(Subject(path.path_, options_));
    }
    return run(path);
}

// A simulation of the pattern as a nondeterministic automaton: state 2t waits before token t, state 2t+1
// is inside a component consumed by the "**" of token t, state 2n accepts. O(path x pattern), no
// backtracking.
bool Pattern::run(const Subject& path) const {
    const auto& chars = path.chars_;
    const auto& flags = path.flags_;
    const size_t n = tokens_.size();
    const size_t prefix = literal_prefix_;
    if (chars.size() < prefix) return false;
    for (size_t k = 0; k < prefix; ++k) {
        const bool sep = flags[k] & kSeparator;
        if (tokens_[k].kind == Kind::Separator ? !sep : (sep || tokens_[k].value != chars[k])) return false;
    }
    // An all-literal pattern matches only a path of exactly its length.
    if (prefix == n) return chars.size() == n;

    const size_t states = 2 * n + 2;
    // State sets live on the stack for up to 127 tokens and on the heap beyond that.
    std::array<uint8_t, 256> small_a{}, small_b{};
    std::vector<uint8_t> large_a, large_b;
    uint8_t* cur = small_a.data();
    uint8_t* next = small_b.data();
    if (states > small_a.size()) {
        large_a.assign(states, 0);
        large_b.assign(states, 0);
        cur = large_a.data();
        next = large_b.data();
    }
    auto close = [&](uint8_t* set) {
        for (size_t t = prefix; t < n; ++t) {
            const Kind kind = tokens_[t].kind;
            if (set[2 * t] && (kind == Kind::AnySequence || kind == Kind::AnyFolders || kind == Kind::AnyRest)) {
                set[2 * t + 2] = 1;
            }
        }
    };
    cur[2 * prefix] = 1;
    close(cur);

    const bool literal_sep = options_.literal_separator;
    const bool literal_dot = options_.literal_leading_dot;
    for (size_t k = prefix; k < chars.size(); ++k) {
        // States below 2*prefix are never set, so only the rest is cleared.
        std::fill(next + 2 * prefix, next + states, uint8_t{0});
        const char32_t c = chars[k];
        const bool sep = flags[k] & kSeparator;
        const bool dot_blocked = literal_dot && c == '.' && (flags[k] & kComponentStart);
        // "?", "*" and classes may consume c unless it is a separator under literal_separator or a
        // leading dot under literal_leading_dot.
        const bool wild = !(literal_sep && sep) && !dot_blocked;
        bool any = false;
        for (size_t t = prefix; t < n; ++t) {
            const size_t s = 2 * t;
            if (cur[s]) {
                const Token& tok = tokens_[t];
                switch (tok.kind) {
                    case Kind::Literal:
                        if (!sep && tok.value == c) next[s + 2] = 1;
                        break;
                    case Kind::Separator:
                        if (sep) next[s + 2] = 1;
                        break;
                    case Kind::AnyChar:
                        if (wild) next[s + 2] = 1;
                        break;
                    case Kind::Class:
                        if (wild && class_matches(classes_[tok.value], c)) next[s + 2] = 1;
                        break;
                    case Kind::AnySequence:
                        if (wild) next[s] = 1;
                        break;
                    case Kind::AnyFolders:
                        if (sep) {
                            next[s] = 1;
                        } else if (!dot_blocked) {
                            next[s + 1] = 1;
                        }
                        break;
                    case Kind::AnyRest:
                        // AnyRest also crosses separators, even under literal_separator.
                        if (!dot_blocked) next[s] = 1;
                        break;
                }
            }
            if (cur[s + 1]) next[sep ? s : s + 1] = 1;
        }
        close(next);
        // Stops as soon as no state is live, since no later character can revive one.
        for (size_t s = 2 * prefix; s < states && !any; ++s) any = next[s];
        if (!any) return false;
        std::swap(cur, next);
    }
    return cur[2 * n];
}

// Brackets each special character as a one-member class, so "a*b" gives "a[*]b". Bytes are scanned
// singly, which works because these ASCII values never occur inside a multibyte UTF-8 sequence.
std::string escape(std::string_view text, Separators separators) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[' || (c == '\\' && separators == Separators::Slash)) {
            out.push_back('[');
            out.push_back(c);
            out.push_back(']');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace corvanta::glob
