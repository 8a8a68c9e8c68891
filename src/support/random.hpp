// The operating system's secure random source (getrandom); the only source of randomness in the product.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace corvanta::random {

// Fills out completely, or returns false.
bool fill(std::span<uint8_t> out);

std::optional<uint64_t> u64();

// A version-4 UUID in its lowercase hyphenated form.
std::optional<std::string> uuid_v4();

}  // namespace corvanta::random
