// The operating systems whose rules the core knows, and the one it runs on. Rules of the other one stay
// testable on this one.
#pragma once

#include <cstdint>

namespace corvanta {

enum class Platform : uint8_t { Linux, Windows };

#ifdef _WIN32
inline constexpr Platform kPlatform = Platform::Windows;
#else
inline constexpr Platform kPlatform = Platform::Linux;
#endif

}  // namespace corvanta
