// Base64 in the standard alphabet with padding (RFC 4648, section 4).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvanta::base64 {

std::string encode(std::span<const uint8_t> bytes);
std::string encode(std::string_view bytes);

}  // namespace corvanta::base64
