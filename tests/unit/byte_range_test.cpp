// The byte-range parser of RFC 7233 and the bound on multipart answers.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "content/byte_range.hpp"

namespace corvanta::content {

void PrintTo(const ByteRange& range, std::ostream* out) { *out << range.first << '-' << range.last; }

namespace {

using Ranges = std::vector<ByteRange>;
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

struct ParseCase {
    const char* value;
    uint64_t length;
    std::optional<Ranges> expected;
};

TEST(ByteRange, Parse) {
    const std::vector<ParseCase> cases = {
        {"bytes=0-9", 100, Ranges{{0, 9}}},
        {"bytes=0-", 100, Ranges{{0, 99}}},
        {"bytes=90-200", 100, Ranges{{90, 99}}},
        {"bytes=99-99", 100, Ranges{{99, 99}}},
        {"bytes=-1", 100, Ranges{{99, 99}}},
        {"bytes=-100", 100, Ranges{{0, 99}}},
        {"bytes=-101", 100, Ranges{{0, 99}}},
        {"bytes=-18446744073709551616", 100, Ranges{{0, 99}}},  // saturates: all of it
        {"bytes=0-18446744073709551616", 100, Ranges{{0, 99}}},
        {"Bytes=0-0", 1, Ranges{{0, 0}}},
        {"\t bytes=1-2 \t", 10, Ranges{{1, 2}}},
        {"bytes=0-1 ,\t2-3", 10, Ranges{{0, 1}, {2, 3}}},
        {"bytes=,,0-1,", 10, Ranges{{0, 1}}},
        {"bytes=0001-0002", 10, Ranges{{1, 2}}},
        // Unsatisfiable ranges stay in the list while another one can be served.
        {"bytes=100-,0-0", 100, Ranges{{100, 100}, {0, 0}}},
        {"bytes=-0,5-", 10, Ranges{{10, 10}, {5, 9}}},
        // Nothing can be served.
        {"bytes=100-", 100, std::nullopt},
        {"bytes=-0", 100, std::nullopt},
        {"bytes=0-0", 0, std::nullopt},
        {"bytes=-5", 0, std::nullopt},
        {"bytes=18446744073709551616-", 100, std::nullopt},
        // Not a byte-range set.
        {"bytes=9-0", 100, std::nullopt},
        {"bytes=0-9,9-0", 100, std::nullopt},
        {"bytes=", 100, std::nullopt},
        {"bytes=,", 100, std::nullopt},
        {"bytes=0", 100, std::nullopt},
        {"bytes=-", 100, std::nullopt},
        {"bytes=0--1", 100, std::nullopt},
        {"bytes=1 -2", 100, std::nullopt},
        {"bytes =0-1", 100, std::nullopt},
        {"byte=0-1", 100, std::nullopt},
        {"none", 100, std::nullopt},
        {"", 100, std::nullopt},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parse_byte_ranges(c.value, c.length), c.expected) << '"' << c.value << "\" of " << c.length;
    }
    EXPECT_EQ(parse_byte_ranges("bytes=0-", kMax), (Ranges{{0, kMax - 1}}));
}

struct BoundCase {
    Ranges ranges;
    std::optional<Ranges> expected;
};

TEST(ByteRange, MultipartBound) {
    const std::vector<BoundCase> cases = {
        {{{20, 29}, {0, 9}}, Ranges{{20, 29}, {0, 9}}},                 // disjoint: as given
        {{{0, 9}, {10, 19}}, Ranges{{0, 9}, {10, 19}}},                 // adjacent but few: as given
        {{{0, 9}, {5, 14}}, Ranges{{0, 14}}},                           // overlap: merged
        {{{30, 39}, {0, 9}, {9, 9}}, Ranges{{0, 9}, {30, 39}}},         // sorted once merging
        {{{0, 9}, {0, 9}, {0, 9}}, Ranges{{0, 9}}},
        {{{0, 3}, {4, 7}, {8, 11}, {2, 2}}, Ranges{{0, 3}, {4, 7}, {8, 11}}},  // adjacent ones stay apart
        {{{0, 15}, {8, 23}}, Ranges{{0, 15}}},                          // a merge is capped again
        {{{0, 0}, {2, 2}, {4, 4}, {6, 6}}, Ranges{{0, 0}, {2, 2}, {4, 4}, {6, 6}}},  // at the bound
        {{{6, 6}, {4, 4}, {2, 2}, {0, 0}}, Ranges{{6, 6}, {4, 4}, {2, 2}, {0, 0}}},  // at it, out of order
        {{{0, 0}, {2, 2}, {4, 4}, {6, 6}, {8, 8}}, std::nullopt},       // over it: the header is ignored
        {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, std::nullopt},       // adjacent ones are not merged to fit
        {{{0, 0}, {2, 2}, {0, 0}, {4, 4}, {6, 6}}, Ranges{{0, 0}, {2, 2}, {4, 4}, {6, 6}}},  // merged to the bound
        {{{0, 0}, {2, 2}, {0, 0}, {4, 4}, {6, 6}, {8, 8}}, std::nullopt},                  // merged, still over
    };
    for (const BoundCase& c : cases) {
        EXPECT_EQ(multipart_ranges(c.ranges, 16, 4), c.expected) << c.ranges.size() << " ranges from " << c.ranges[0].first;
    }
}

}  // namespace
}  // namespace corvanta::content
