// The answer of a custom-scheme handler: a plain value that the window shell hands to the web view.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/ascii.hpp"

namespace corvanta::content {

// The body is held in memory (the local origin's answers) or streams spans of a file (the asset protocol's).
template <typename BodyType>
struct BasicResponse {
    int status = 200;
    std::string reason;  // the standard reason phrase of status
    // In the order sent, with names in the letter case sent.
    std::vector<std::pair<std::string, std::string>> headers;
    BodyType body;

    // The first header with this name, compared without regard to case; nullptr when there is none.
    const std::string* header(std::string_view name) const {
        for (const auto& [key, value] : headers)
            if (ascii::iequals(key, name)) return &value;
        return nullptr;
    }
};

using Response = BasicResponse<std::vector<uint8_t>>;

// The reason phrase of RFC 9110, section 15, for the statuses the handlers send; "" for others.
std::string_view reason_phrase(int status);

}  // namespace corvanta::content
