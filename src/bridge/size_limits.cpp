/*
 * Builds a window's two size limits from its description, replaces one limit per setMinSize or
 * setMaxSize in after(), and converts each set limit to whole logical pixels at the scale of the
 * moment through logical_pixels and rounded().
 */
#include "bridge/size_limits.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

namespace corvanta::bridge {
namespace {

// Sizes beyond what an int holds clamp rather than overflow.
int rounded(double value) {
    // A NaN would compare unordered in clamp and reach lround, so it is answered as 0 first.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::lround(std::clamp(value, double{INT_MIN}, double{INT_MAX})));
}

std::optional<Size> logical_pair(const std::optional<double>& width, const std::optional<double>& height) {
    if (!width || !height) return std::nullopt;
    return Size{Unit::Logical, *width, *height};
}

}  // namespace

SizeLimits SizeLimits::from(const WindowConfig& config) {
    return SizeLimits{logical_pair(config.min_width, config.min_height),
                      logical_pair(config.max_width, config.max_height)};
}

SizeLimits SizeLimits::after(const WindowAction& action) const {
    SizeLimits next = *this;
    // The payload must hold std::optional<Size> for these ops, or std::get throws
    // std::bad_variant_access.
    if (action.op == WindowOp::SetMinSize) next.min = std::get<std::optional<Size>>(action.payload);
    if (action.op == WindowOp::SetMaxSize) next.max = std::get<std::optional<Size>>(action.payload);
    return next;
}

PixelSize logical_pixels(const Size& size, double scale) {
    // Only physical sizes are divided: physical 300 by 150 at scale 1.5 gives 200 by 100, while a
    // scale of zero or below leaves them undivided.
    const double divisor = size.unit == Unit::Physical && scale > 0 ? scale : 1.0;
    return PixelSize{rounded(size.width / divisor), rounded(size.height / divisor)};
}

std::optional<PixelSize> SizeLimits::min_pixels(double scale) const {
    if (!min) return std::nullopt;
    return logical_pixels(*min, scale);
}

std::optional<PixelSize> SizeLimits::max_pixels(double scale) const {
    if (!max) return std::nullopt;
    return logical_pixels(*max, scale);
}

}  // namespace corvanta::bridge
