// The content security policy of local HTML answers: the configured policy, extended per answer with the
// document's content hashes and with fresh nonces for the placeholders found in the document.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "content/asset_table.hpp"
#include "support/result.hpp"

namespace corvanta::content {

// Documents mark where a nonce belongs with these tokens; each occurrence is replaced by a fresh number
// on every answer. Long and random-looking so that no document holds them by chance.
inline constexpr std::string_view kScriptNoncePlaceholder = "__CORVANTA_SCRIPT_NONCE_5f0e92c4b7a1d3e8__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__CORVANTA_STYLE_NONCE_a83d61f70c2e9b54__";

// A policy as directive names with their source expressions. Keeps the order in which names first
// appear, although the order carries no meaning.
class DirectiveMap {
public:
    // Splits at ";", trims each part, splits it at single spaces: the first token names the directive,
    // the rest (empty ones included) are its sources. A name given twice keeps its last sources. Empty
    // parts ("a; ;b", a trailing ";") are skipped, as the CSP parser does
    // (https://w3c.github.io/webappsec-csp/#parse-serialized-policy).
    static DirectiveMap parse(std::string_view policy);

    const std::vector<std::string>* find(std::string_view name) const;
    std::vector<std::string>& get_or_create(std::string_view name);

    // Each directive as its name, one space and its sources joined by spaces; directives joined by "; ".
    std::string to_string() const;

    const std::vector<std::pair<std::string, std::vector<std::string>>>& directives() const {
        return directives_;
    }

private:
    std::vector<std::pair<std::string, std::vector<std::string>>> directives_;
};

// Whether the local origin may extend a directive: the flag off allows every directive, on allows none;
// a list allows every directive it does not name.
struct CspModificationSwitch {
    std::variant<bool, std::vector<std::string>> setting = false;

    bool allows(std::string_view directive) const;
};

// A cryptographically strong source of nonces; nothing when it fails.
using NonceSource = std::function<std::optional<uint64_t>()>;

// The operating system's secure random source.
std::optional<uint64_t> secure_nonce();

// Replaces every placeholder in document, left to right, by a fresh nonce in decimal. When that produced
// a nonce or hashes is not empty, extends directive (creating it when absent) by "'self'" unless present,
// then "'nonce-N'" for each nonce in order, then the hashes in order.
Result<Ok> add_nonces_and_hashes(std::string& document, DirectiveMap& policy, std::string_view directive,
                                 std::string_view placeholder, std::span<const std::string_view> hashes,
                                 const NonceSource& nonce);

struct ProcessedDocument {
    std::string text;
    std::optional<std::string> policy;  // the header value; nothing when no policy is configured
};

// Applies the policy to one HTML document (valid UTF-8) whose content hashes are given: "script-src" gets
// the script placeholder's nonces and the script hashes, "style-src" the style ones, each when the switch
// allows. Without a policy the text is returned unchanged.
Result<ProcessedDocument> apply_policy(std::string text, const std::optional<std::string>& policy,
                                       std::span<const ContentHash> hashes, const CspModificationSwitch& modification,
                                       const NonceSource& nonce = secure_nonce);

}  // namespace corvanta::content
