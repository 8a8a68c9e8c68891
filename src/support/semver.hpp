// Semantic Versioning 2.0.0 (https://semver.org/spec/v2.0.0.html).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace corvanta {

// Filled by parse_semver and printed by to_string. The defaulted == compares every field,
// including build metadata, which SemVer precedence ignores.
struct SemVer {
    uint64_t major = 0;
    uint64_t minor = 0;
    uint64_t patch = 0;
    std::vector<std::string> pre_release;     // dot-separated identifiers
    std::vector<std::string> build_metadata;  // dot-separated identifiers

    std::string to_string() const;
    bool operator==(const SemVer&) const = default;
};

Result<SemVer> parse_semver(std::string_view text);

}  // namespace corvanta
