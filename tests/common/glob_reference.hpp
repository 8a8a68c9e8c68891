// A slow, plainly recursive glob matcher that follows the syntax of support/glob.hpp word for word. The
// differential test and the fuzz target compare the real matcher with it.
#pragma once

#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "support/glob.hpp"
#include "support/utf8.hpp"

namespace corvanta::testing {

// Decodes the pattern into units, then matches them against the decoded path by memoized recursion
// over (unit, position).
class ReferenceGlob {
public:
    // None when the pattern does not compile.
    static std::optional<bool> match(std::string_view pattern, std::string_view path, const glob::Options& options) {
        // Each call builds a fresh instance, so the memo and the units are never shared between
        // calls.
        ReferenceGlob r(pattern, path, options);
        if (!r.parse()) return std::nullopt;
        return r.m(0, 0);
    }

private:
    enum class U { Lit, Sep, One, Star, Folders, Rest, Class };
    struct Unit {
        U kind;
        char32_t c = 0;
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> items = {};
    };
    static Unit unit(U kind, char32_t c = 0) { return Unit{kind, c, false, {}}; }

    // Both strings pass through utf8::decode, so ill-formed bytes become escape code points and
    // still compare one to one.
    ReferenceGlob(std::string_view pattern, std::string_view path, const glob::Options& options)
        : p_(utf8::decode(pattern)), s_(utf8::decode(path)), o_(options) {}

    bool sep(char32_t c) const { return glob::is_separator(c, o_.separators); }

    bool parse() {
        const size_t n = p_.size();
        for (size_t i = 0; i < n;) {
            const char32_t c = p_[i];
            if (c == '*') {
                size_t j = i;
                while (j < n && p_[j] == '*') ++j;
                // A lone star becomes Star.
                if (j - i == 1) {
                    units_.push_back(unit(U::Star));
                    i = j;
                    continue;
                }
                const bool after_boundary = units_.empty() || units_.back().kind == U::Sep ||
                                            units_.back().kind == U::Folders;
                // Three or more stars, or a double star that does not follow a separator or a
                // Folders unit, fail to compile.
                if (j - i != 2 || !after_boundary) return false;
                if (j == n) {
                    units_.push_back(unit(U::Rest));
                    i = j;
                } else if (sep(p_[j])) {
                    units_.push_back(unit(U::Folders));
                    i = j + 1;
                } else {
                    return false;
                }
            } else if (c == '?') {
                units_.push_back(unit(U::One));
                ++i;
            } else if (c == '[') {
                Unit u = unit(U::Class);
                size_t j = i + 1;
                if (j < n && (p_[j] == '!' || p_[j] == '^')) {
                    u.negated = true;
                    ++j;
                }
                bool closed = false;
                // A ']' in first place is a member, not the close: "[]a]" holds ']' and 'a'.
                for (bool first = true; j < n; first = false) {
                    if (p_[j] == ']' && !first) {
                        closed = true;
                        ++j;
                        break;
                    }
                    // A '-' right before ']' is literal: "[a-]" holds 'a' and '-'.
                    if (j + 2 < n && p_[j + 1] == '-' && p_[j + 2] != ']') {
                        if (p_[j + 2] < p_[j]) return false;
                        u.items.emplace_back(p_[j], p_[j + 2]);
                        j += 3;
                    } else {
                        u.items.emplace_back(p_[j], p_[j]);
                        ++j;
                    }
                }
                if (!closed) return false;
                units_.push_back(std::move(u));
                i = j;
            } else if (c == '\\' && o_.separators == glob::Separators::Slash) {
                if (i + 1 == n) return false;
                units_.push_back(sep(p_[i + 1]) ? unit(U::Sep) : unit(U::Lit, p_[i + 1]));
                i += 2;
            } else {
                units_.push_back(sep(c) ? unit(U::Sep) : unit(U::Lit, c));
                ++i;
            }
        }
        return true;
    }

    bool blocked(size_t k) const {
        // A dot that starts the path, or starts a component, is blocked when literal_leading_dot
        // is set.
        return o_.literal_leading_dot && s_[k] == '.' && (k == 0 || sep(s_[k - 1]));
    }
    bool wild(size_t k) const { return !(o_.literal_separator && sep(s_[k])) && !blocked(k); }
    bool same(char32_t a, char32_t b) const { return o_.case_sensitive ? a == b : utf8::fold(a) == utf8::fold(b); }

    bool in_class(const Unit& u, char32_t c) const {
        bool in = false;
        for (const auto& [lo, hi] : u.items) {
            if (o_.case_sensitive) {
                in = in || (lo <= c && c <= hi);
            } else if (hi - lo <= 512) {
                for (char32_t x = lo; x <= hi && !in; ++x) in = same(x, c);
            } else {
                for (char32_t x : case_variants(c)) in = in || (lo <= x && x <= hi);
            }
        }
        // The match result is flipped when the class is negated.
        return in != u.negated;
    }

    // Every code point that folds like c, by scanning them all.
    static const std::vector<char32_t>& case_variants(char32_t c) {
        // The cache is shared by all instances. The first call for a given fold scans all
        // U+0000–U+10FFFF code points.
        static std::map<char32_t, std::vector<char32_t>> cache;
        const char32_t f = utf8::fold(c);
        auto [it, fresh] = cache.try_emplace(f);
        if (fresh) {
            for (char32_t x = 0; x <= 0x10FFFF; ++x) {
                if (utf8::fold(x) == f) it->second.push_back(x);
            }
        }
        return it->second;
    }

    // Memoization keeps the number of distinct calls at most units times path positions, even
    // though the recursion is nested.
    bool m(size_t ui, size_t si) {
        const auto key = std::make_pair(ui, si);
        if (auto it = memo_.find(key); it != memo_.end()) return it->second;
        const bool result = m_uncached(ui, si);
        memo_[key] = result;
        return result;
    }

    bool m_uncached(size_t ui, size_t si) {
        const size_t ns = s_.size();
        // Once all units are used up, the match succeeds only at the end of the path.
        if (ui == units_.size()) return si == ns;
        const Unit& u = units_[ui];
        switch (u.kind) {
            case U::Rest:
                for (size_t k = si; k < ns; ++k) {
                    // Rest takes everything left except a blocked leading dot.
                    if (blocked(k)) return false;
                }
                return true;
            case U::Folders:
                // Nothing, or whole components each ending in a separator.
                for (size_t e = si; e <= ns; ++e) {
                    // The end e must be si, or it must follow a separator, so only whole
                    // components are consumed.
                    bool ok = e == si || sep(s_[e - 1]);
                    for (size_t k = si; k < e && ok; ++k) ok = sep(s_[k]) || !blocked(k);
                    if (ok && m(ui + 1, e)) return true;
                }
                return false;
            case U::Star:
                for (size_t e = si; e <= ns; ++e) {
                    if (m(ui + 1, e)) return true;
                    // Star grows until it reaches a character it may not take, such as a literal
                    // separator or a blocked dot.
                    if (e == ns || !wild(e)) return false;
                }
                return false;
            case U::One: return si < ns && wild(si) && m(ui + 1, si + 1);
            case U::Class: return si < ns && wild(si) && in_class(u, s_[si]) && m(ui + 1, si + 1);
            case U::Sep: return si < ns && sep(s_[si]) && m(ui + 1, si + 1);
            // A literal never matches a separator, even when the code points are equal.
            case U::Lit: return si < ns && !sep(s_[si]) && same(u.c, s_[si]) && m(ui + 1, si + 1);
        }
        return false;
    }

    std::vector<char32_t> p_, s_;
    glob::Options o_;
    std::vector<Unit> units_;
    std::map<std::pair<size_t, size_t>, bool> memo_;
};

}  // namespace corvanta::testing
