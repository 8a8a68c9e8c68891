// The window icon: the 32-pixel image of the icon group as straight RGBA, rows top to bottom.
#pragma once

#include <array>
#include <cstdint>

namespace corvanta {

extern const std::array<uint8_t, 4096> kWindowIcon;

}  // namespace corvanta
