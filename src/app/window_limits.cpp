/*
 * Validates a window description before use: its title must hold no NUL, and each numeric field
 * that is present must be finite and in range. Sizes run from 0 to 32767 and positions from -32768
 * to 32767. check_window_description checks the title first, then the eight optional numbers in a
 * fixed order, and skips absent ones.
 */
#include <charconv>
#include <cmath>

#include "app/window_config.hpp"

namespace corvanta {
namespace {

constexpr double kLowestPosition = -32768;
constexpr double kHighest = 32767;

// Formats a number for error text in the shortest form that reads back to the same double, so
// -32768 prints as "-32768" with no trailing zeros.
std::string shortest(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace

Result<Ok> check_extent(std::string_view name, double value, Extent kind) {
    // For example, a Size of -1 fails with "width out of range: -1 is not a number from 0 to
    // 32767".
    const double lowest = kind == Extent::Size ? 0 : kLowestPosition;
    // Written so that NaN fails too.
    if (std::isfinite(value) && value >= lowest && value <= kHighest) return Ok{};
    return Error{std::string(name) + " out of range: " + shortest(value) + " is not a number from " +
                 shortest(lowest) + " to " + shortest(kHighest)};
}

Result<Ok> check_title(std::string_view title) {
    if (title.find('\0') == std::string_view::npos) return Ok{};
    return Error{"invalid title: a window title cannot hold NUL (U+0000)"};
}

Result<Ok> check_window_description(const WindowConfig& c) {
    if (auto title = check_title(c.title); !title) return title;
    const struct {
        std::string_view name;
        std::optional<double> value;
        Extent kind;
    } numbers[] = {
        {"x", c.x, Extent::Position},
        {"y", c.y, Extent::Position},
        {"width", c.width, Extent::Size},
        {"height", c.height, Extent::Size},
        {"minWidth", c.min_width, Extent::Size},
        {"minHeight", c.min_height, Extent::Size},
        {"maxWidth", c.max_width, Extent::Size},
        {"maxHeight", c.max_height, Extent::Size},
    };
    for (const auto& n : numbers) {
        if (!n.value) continue;
        // Returns the first failing field's error, so the fields after it are not checked.
        if (auto checked = check_extent(n.name, *n.value, n.kind); !checked) return checked;
    }
    return Ok{};
}

}  // namespace corvanta
