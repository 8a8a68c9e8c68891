// A window's size limits through its life: the description's, then each setMinSize and setMaxSize. The
// window system takes both limits at once, so the shell keeps this value per window and applies it whole
// after every change; a change to one limit never loses the other.
#pragma once

#include <optional>

#include "app/window_config.hpp"
#include "bridge/shell_port.hpp"

namespace corvanta::bridge {

// A limit in whole logical pixels, as a window system takes it.
struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

struct SizeLimits {
    std::optional<Size> min;  // in the unit given; converted when applied, at the scale of that moment
    std::optional<Size> max;

    // The description's: a limit applies only when both its width and its height are given.
    static SizeLimits from(const WindowConfig& config);

    // After a setMinSize or setMaxSize (none lifts that one limit); any other action changes nothing.
    SizeLimits after(const WindowAction& action) const;

    // Both limits in logical pixels at a scale factor (physical pixels per logical one), rounded to the
    // nearest; none for a limit that is not set.
    std::optional<PixelSize> min_pixels(double scale) const;
    std::optional<PixelSize> max_pixels(double scale) const;
};

// A size in whole logical pixels at a scale factor, rounded to the nearest.
PixelSize logical_pixels(const Size& size, double scale);

}  // namespace corvanta::bridge
