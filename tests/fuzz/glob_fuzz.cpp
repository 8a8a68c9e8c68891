// The glob matcher against the recursive reference. Input: one byte of options, then the pattern, a NUL,
// and the path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "../common/glob_reference.hpp"
#include "support/glob.hpp"

using namespace corvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t bits = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = rest.find('\0');
    const std::string_view pattern = rest.substr(0, cut);
    const std::string_view path = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    // The reference is cubic; longer inputs add nothing the matcher's loop does not already see.
    if (pattern.size() > 64 || path.size() > 64) return 0;

    glob::Options options;
    options.case_sensitive = bits & 1;
    options.literal_separator = bits & 2;
    options.literal_leading_dot = bits & 4;
    options.separators = (bits & 8) ? glob::Separators::SlashAndBackslash : glob::Separators::Slash;

    const auto compiled = glob::Pattern::compile(pattern, options);
    const auto expected = testing::ReferenceGlob::match(pattern, path, options);
    if (compiled.ok() != expected.has_value()) {
        std::fprintf(stderr, "compile disagrees on pattern [%.*s]\n", int(pattern.size()), pattern.data());
        std::abort();
    }
    if (expected && compiled->matches(path) != *expected) {
        std::fprintf(stderr, "match disagrees: pattern [%.*s] path [%.*s]\n", int(pattern.size()), pattern.data(),
                     int(path.size()), path.data());
        std::abort();
    }

    // An escaped path matches itself.
    const auto escaped = glob::Pattern::compile(glob::escape(path, options.separators), options);
    if (!escaped.ok() || !escaped->matches(path)) {
        std::fprintf(stderr, "escaped path does not match itself: [%.*s]\n", int(path.size()), path.data());
        std::abort();
    }
    return 0;
}
