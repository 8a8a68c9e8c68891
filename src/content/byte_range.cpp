#include "content/byte_range.hpp"

#include <algorithm>
#include <limits>

#include "support/ascii.hpp"

namespace corvanta::content {

namespace {

bool is_ows(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && is_ows(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ows(s.back())) s.remove_suffix(1);
    return s;
}

// 1*DIGIT, the whole of s; saturates at the largest value.
std::optional<uint64_t> parse_number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    uint64_t value = 0;
    for (char c : s) {
        if (!ascii::is_digit(c)) return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

// byte-range-spec / suffix-byte-range-spec, resolved against length. An unsatisfiable range gets a first
// position at or beyond the length.
std::optional<ByteRange> parse_element(std::string_view element, uint64_t length) {
    const size_t dash = element.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view first_text = element.substr(0, dash);
    const std::string_view last_text = element.substr(dash + 1);

    // suffix-byte-range-spec = "-" suffix-length
    if (first_text.empty()) {
        const auto suffix = parse_number(last_text);
        if (!suffix) return std::nullopt;
        if (*suffix == 0 || length == 0) return ByteRange{length, length};
        return ByteRange{length - std::min(*suffix, length), length - 1};
    }

    // byte-range-spec = first-byte-pos "-" [ last-byte-pos ]
    const auto first = parse_number(first_text);
    if (!first) return std::nullopt;
    uint64_t last = std::numeric_limits<uint64_t>::max();
    if (!last_text.empty()) {
        const auto parsed = parse_number(last_text);
        // A last position below the first makes the element, and so the whole set, syntactically invalid.
        if (!parsed || *parsed < *first) return std::nullopt;
        last = *parsed;
    }
    if (*first >= length) return ByteRange{*first, *first};
    return ByteRange{*first, std::min(last, length - 1)};
}

}  // namespace

std::optional<std::vector<ByteRange>> parse_byte_ranges(std::string_view value, uint64_t length) {
    // A field value carries no surrounding white space (RFC 7230, section 3.2.4).
    value = trim_ows(value);

    // bytes-unit "=": range units are compared without regard to case.
    constexpr std::string_view kUnit = "bytes=";
    if (!ascii::istarts_with(value, kUnit)) return std::nullopt;
    value.remove_prefix(kUnit.size());

    // 1#( byte-range-spec / suffix-byte-range-spec ), read as RFC 7230, section 7 asks of recipients:
    // empty list elements and white space around the commas are accepted; at least one element is not
    // empty.
    std::vector<ByteRange> ranges;
    bool satisfiable = false;
    while (true) {
        const size_t comma = value.find(',');
        const std::string_view element = trim_ows(value.substr(0, comma));
        if (!element.empty()) {
            const auto range = parse_element(element, length);
            if (!range) return std::nullopt;
            satisfiable = satisfiable || is_satisfiable(*range, length);
            ranges.push_back(*range);
        }
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    if (ranges.empty() || !satisfiable) return std::nullopt;
    return ranges;
}

std::optional<std::vector<ByteRange>> multipart_ranges(std::vector<ByteRange> ranges, uint64_t max_part_length,
                                                       size_t max_parts) {
    std::vector<ByteRange> sorted = ranges;
    std::sort(sorted.begin(), sorted.end(), [](const ByteRange& a, const ByteRange& b) { return a.first < b.first; });
    bool overlapping = false;
    for (size_t i = 1; i < sorted.size() && !overlapping; ++i) overlapping = sorted[i].first <= sorted[i - 1].last;

    std::vector<ByteRange> parts;
    if (!overlapping) {
        parts = std::move(ranges);
    } else {
        for (const ByteRange& range : sorted) {
            if (!parts.empty() && range.first <= parts.back().last) {
                parts.back().last = std::max(parts.back().last, range.last);
            } else {
                parts.push_back(range);
            }
        }
        for (ByteRange& range : parts)
            range.last = range.first + std::min(range.last - range.first, max_part_length - 1);
    }
    if (parts.size() > max_parts) return std::nullopt;
    return parts;
}

}  // namespace corvanta::content
