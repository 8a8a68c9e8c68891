// Range requests (RFC 7233, https://www.rfc-editor.org/rfc/rfc7233#section-2.1): the "bytes" unit's
// byte-range set, resolved against the length of the representation.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvanta::content {

// First and last byte positions, both inclusive.
struct ByteRange {
    uint64_t first = 0;
    uint64_t last = 0;

    uint64_t length() const { return last - first + 1; }
    bool operator==(const ByteRange&) const = default;
};

// Whether the range lies inside a representation of length bytes.
inline bool is_satisfiable(const ByteRange& range, uint64_t length) {
    return range.first < length && range.last >= range.first && range.last < length;
}

// Parses a Range header value, "bytes=" followed by a byte-range set, against a representation of length
// bytes, keeping every range in the order given:
//   "a-b"  first a, last b lowered to the last byte when beyond it;
//   "a-"   first a, last the last byte;
//   "-n"   the last n bytes (all of them when n exceeds the length).
// A range that cannot be satisfied stays in the list with is_satisfiable() false. Numbers too large to
// represent saturate, so they mean "beyond the end" as they should.
//
// None when the value does not parse (another unit, a range with last below first, a missing or stray
// character, an empty set) or when no range can be satisfied: both are answered 416.
std::optional<std::vector<ByteRange>> parse_byte_ranges(std::string_view value, uint64_t length);

// The parts of a multipart answer, from the satisfiable ranges of a set, each already capped. A set in
// which no two ranges overlap is kept exactly as given: every range in its order, adjacent ones apart. A
// set with overlapping ranges is coalesced as RFC 7233, section 4.1 allows: sorted, overlapping ranges
// merged (adjacent ones still apart), each merged range capped again to max_part_length bytes from its
// first, so that the parts never repeat a byte of the file. None when more than max_parts parts remain:
// the answer then ignores the Range header, as RFC 7233, section 3.1 lets a server do.
//
// This bounds a multipart answer to the file's length plus the parts' headers, where thousands of
// overlapping ranges would otherwise each repeat up to max_part_length bytes.
std::optional<std::vector<ByteRange>> multipart_ranges(std::vector<ByteRange> ranges, uint64_t max_part_length,
                                                       size_t max_parts);

}  // namespace corvanta::content
