/*
 * Parses a configured content security policy into an ordered list of directives, extends it for
 * one HTML document, and serialises it back as a header value. apply_policy drives the work: it
 * parses the policy, splits the document's hashes by kind, and for script-src and then style-src,
 * each when the switch allows, calls add_nonces_and_hashes. That call rewrites the document's
 * placeholders to fresh nonces and appends the matching sources to the directive. A failing nonce
 * source turns the whole answer into an error.
 */
#include "content/csp.hpp"

#include <algorithm>

#include "support/ascii.hpp"
#include "support/random.hpp"

namespace corvanta::content {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && ascii::is_whitespace(s.front())) s.remove_prefix(1);
    while (!s.empty() && ascii::is_whitespace(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

DirectiveMap DirectiveMap::parse(std::string_view policy) {
    DirectiveMap map;
    while (true) {
        size_t semicolon = policy.find(';');
        // substr(0, npos) yields the rest of the policy, so the last part needs no trailing ";".
        std::string_view part = trim(policy.substr(0, semicolon));
        if (!part.empty()) {
            std::vector<std::string> tokens;
            size_t start = 0;
            while (true) {
                size_t space = part.find(' ', start);
                // When no space remains, space - start wraps around and substr clamps it, so the
                // final token is the rest of the part. Doubled spaces give empty tokens:
                // "script-src  'self'" yields "script-src", "" and "'self'".
                tokens.emplace_back(part.substr(start, space - start));
                if (space == std::string_view::npos) break;
                start = space + 1;
            }
            // The loop above always pushes at least one token, so skipping the first and reading
            // front() are both in range.
            std::vector<std::string> sources(std::make_move_iterator(tokens.begin() + 1),
                                             std::make_move_iterator(tokens.end()));
            // Assignment replaces earlier sources of a repeated name, while the name keeps the
            // position where it first appeared.
            map.get_or_create(tokens.front()) = std::move(sources);
        }
        if (semicolon == std::string_view::npos) break;
        policy.remove_prefix(semicolon + 1);
    }
    return map;
}

// Linear scan with exact, case-sensitive comparison of names.
const std::vector<std::string>* DirectiveMap::find(std::string_view name) const {
    for (const auto& [key, sources] : directives_) {
        if (key == name) return &sources;
    }
    return nullptr;
}

std::vector<std::string>& DirectiveMap::get_or_create(std::string_view name) {
    for (auto& [key, sources] : directives_) {
        if (key == name) return sources;
    }
    // emplace_back may reallocate, so references and pointers obtained earlier from get_or_create
    // or find can be invalidated.
    return directives_.emplace_back(std::string(name), std::vector<std::string>{}).second;
}

std::string DirectiveMap::to_string() const {
    std::string out;
    for (const auto& [name, sources] : directives_) {
        if (!out.empty()) out += "; ";
        out += name;
        // The space is written even when there are no sources, so a bare directive serialises as
        // "upgrade-insecure-requests " with a trailing space.
        out += ' ';
        for (size_t i = 0; i < sources.size(); ++i) {
            if (i > 0) out += ' ';
            out += sources[i];
        }
    }
    return out;
}

bool CspModificationSwitch::allows(std::string_view directive) const {
    // A true flag makes this return false, so no directive may be extended.
    if (const bool* flag = std::get_if<bool>(&setting)) return !*flag;
    const auto& names = std::get<std::vector<std::string>>(setting);
    return std::find(names.begin(), names.end(), directive) == names.end();
}

std::optional<uint64_t> secure_nonce() { return random::u64(); }

Result<Ok> add_nonces_and_hashes(std::string& document, DirectiveMap& policy, std::string_view directive,
                                 std::string_view placeholder, std::span<const std::string_view> hashes,
                                 const NonceSource& nonce) {
    std::vector<std::string> nonces;
    // An empty placeholder would match at every position, so it disables replacement altogether.
    if (!placeholder.empty() && document.find(placeholder) != std::string::npos) {
        std::string replaced;
        replaced.reserve(document.size());
        size_t from = 0;
        for (size_t at; (at = document.find(placeholder, from)) != std::string::npos; from = at + placeholder.size()) {
            std::optional<uint64_t> number = nonce();
            // Returns before document is assigned, so on failure the caller's text is left
            // untouched.
            if (!number) return Error{"the secure random source failed"};
            replaced.append(document, from, at - from);
            // The same string goes into the text and into nonces, so each 'nonce-N' source names
            // exactly the number written at that spot.
            replaced += nonces.emplace_back(std::to_string(*number));
        }
        replaced.append(document, from);
        document = std::move(replaced);
    }
    // With nothing to add, the directive is neither created nor given 'self'.
    if (nonces.empty() && hashes.empty()) return Ok{};

    std::vector<std::string>& sources = policy.get_or_create(directive);
    // 'self' is added at most once, but nonces and hashes are appended without removing
    // duplicates.
    if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) sources.emplace_back("'self'");
    for (const std::string& number : nonces) sources.push_back("'nonce-" + number + "'");
    for (std::string_view hash : hashes) sources.emplace_back(hash);
    return Ok{};
}

Result<ProcessedDocument> apply_policy(std::string text, const std::optional<std::string>& policy,
                                       std::span<const ContentHash> hashes, const CspModificationSwitch& modification,
                                       const NonceSource& nonce) {
    if (!policy) return ProcessedDocument{std::move(text), std::nullopt};

    DirectiveMap map = DirectiveMap::parse(*policy);
    std::vector<std::string_view> script_hashes;
    std::vector<std::string_view> style_hashes;
    for (const ContentHash& hash : hashes) {
        (hash.kind == HashKind::Script ? script_hashes : style_hashes).push_back(hash.source);
    }
    struct Step {
        std::string_view directive;
        std::string_view placeholder;
        const std::vector<std::string_view>& hashes;
    };
    // The two placeholders differ, so neither step can replace the other's tokens; script-src is
    // always extended first.
    for (const Step& step : {Step{"script-src", kScriptNoncePlaceholder, script_hashes},
                             Step{"style-src", kStyleNoncePlaceholder, style_hashes}}) {
        if (!modification.allows(step.directive)) continue;
        Result<Ok> added = add_nonces_and_hashes(text, map, step.directive, step.placeholder, step.hashes, nonce);
        if (!added) return added.error();
    }
    // The policy is re-serialised even when the switch blocked both steps, so its spacing comes
    // out normalised.
    return ProcessedDocument{std::move(text), map.to_string()};
}

}  // namespace corvanta::content
