/*
 * Wraps an ICU RegexPattern behind a pointer to Impl. compile converts the UTF-8 pattern to a
 * UnicodeString and compiles it with UREGEX_UNIX_LINES; on failure it reports ICU's error offset
 * and error name. search builds a fresh matcher for each call, so the compiled pattern is only
 * read and one Regex can serve many searches.
 */
#include "support/regex.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace corvanta {

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

// Defined here, where Impl is complete, because unique_ptr<Impl> needs the full type to destroy
// and move it.
Regex::Regex(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

Result<Regex> Regex::compile(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(text, UREGEX_UNIX_LINES, where, status));
    if (U_FAILURE(status) || !compiled) {
        return Error{"regex parse error at offset " + std::to_string(where.offset) + ": " + u_errorName(status)};
    }
    auto impl = std::make_unique<Impl>();
    impl->pattern = std::move(compiled);
    return Regex(std::move(impl));
}

bool Regex::search(std::string_view text) const {
    UErrorCode status = U_ZERO_ERROR;
    // UTF-8 in place; ill-formed bytes read as U+FFFD, which no class of ours treats as a word character.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return false;
    // A matcher holds the match state, so each call makes its own instead of sharing one.
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(status));
    bool found = false;
    if (U_SUCCESS(status) && matcher) {
        matcher->reset(utext);
        found = matcher->find(status) && U_SUCCESS(status);
    }
    // Reached whenever utext_openUTF8 succeeded, including when no matcher could be made, so the
    // UText is closed on each of those paths.
    utext_close(utext);
    return found;
}

}  // namespace corvanta
