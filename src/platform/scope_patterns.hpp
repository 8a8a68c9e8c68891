// The glob patterns a path scope starts from, as the application's settings give them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvanta {

struct ScopePatterns {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
    std::optional<bool> require_literal_leading_dot;
};

}  // namespace corvanta
