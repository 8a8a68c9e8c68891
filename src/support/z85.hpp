// Z85 (ZeroMQ RFC 32): 4 bytes -> 5 printable characters.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::z85 {

// Input length must be a multiple of 4; nullopt otherwise.
std::optional<std::string> encode(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> decode(std::string_view text);

}  // namespace corvanta::z85
