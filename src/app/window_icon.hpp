// The window icon: the 32-pixel image of the icon group, compiled in from icons/32x32.rgba.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvanta {

inline constexpr std::size_t kWindowIconSide = 32;

// Red, green, blue, alpha per pixel, straight (not premultiplied) alpha, rows top to bottom.
extern const std::array<std::uint8_t, 4096> kWindowIcon;

static_assert(kWindowIconSide * kWindowIconSide * 4 == 4096);

}  // namespace corvanta
