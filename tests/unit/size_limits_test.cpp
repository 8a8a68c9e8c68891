// A window's size limits through a description and the page's later changes: each change touches only its
// own limit, and every limit is applied in whole logical pixels.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "bridge/size_limits.hpp"

namespace corvanta::bridge {
namespace {

// Expected results of min_pixels and max_pixels: an empty optional means the window has no limit
// of that kind.
std::optional<PixelSize> none() { return std::nullopt; }
std::optional<PixelSize> px(int width, int height) { return PixelSize{width, height}; }

// Each builds a limit change for SizeLimits::after; an empty size lifts that limit, which is why
// the case that lifts the maximum expects none for it.
WindowAction set_min(std::optional<Size> size) { return {WindowOp::SetMinSize, size}; }
WindowAction set_max(std::optional<Size> size) { return {WindowOp::SetMaxSize, size}; }
// Logical sizes are used as they are at any scale, while physical ones are divided by the scale;
// both are then rounded, so 801 physical at scale 2 gives 400.5 and becomes 401, and 700.5 logical
// becomes 701.
Size logical(double width, double height) { return {Unit::Logical, width, height}; }
Size physical(double width, double height) { return {Unit::Physical, width, height}; }

TEST(SizeLimits, EveryLimitIsKeptThroughLaterChanges) {
    // scale is passed only when the limits are turned into pixels, so it affects physical sizes
    // alone.
    struct Case {
        const char* what;
        const char* document;
        std::vector<WindowAction> actions;
        double scale;
        std::optional<PixelSize> min, max;
    };
    const Case cases[] = {
        {"the description's", R"({"minWidth":400,"minHeight":300,"maxWidth":1000,"maxHeight":900})", {}, 1,
         px(400, 300), px(1000, 900)},
        {"a limit needs both sides", R"({"minWidth":400,"maxHeight":900})", {}, 1, none(), none()},
        {"a maximum keeps the description's minimum", R"({"minWidth":400,"minHeight":300})",
         {set_max(logical(1000, 900))}, 1, px(400, 300), px(1000, 900)},
        {"a minimum keeps the description's maximum", R"({"max-width":1000,"max-height":900})",
         {set_min(logical(200, 100))}, 1, px(200, 100), px(1000, 900)},
        {"lifting one keeps the other", R"({"minWidth":400,"minHeight":300,"maxWidth":1000,"maxHeight":900})",
         {set_max(std::nullopt)}, 1, px(400, 300), none()},
        {"the last change of a limit counts", "{}",
         {set_min(logical(10, 10)), set_max(logical(50, 50)), set_min(logical(20, 30)), set_min(std::nullopt),
          set_min(logical(5, 6))},
         1, px(5, 6), px(50, 50)},
        {"other actions change nothing", R"({"minWidth":400,"minHeight":300})",
         {{WindowOp::SetSize, logical(10, 10)}, {WindowOp::SetResizable, false}}, 1, px(400, 300), none()},
        {"physical pixels at the scale of the moment", "{}", {set_min(physical(801, 600)), set_max(logical(900.4, 700.5))},
         2, px(401, 300), px(900, 701)},
        {"logical pixels ignore the scale", R"({"minWidth":400,"minHeight":300})", {}, 2, px(400, 300), none()},
        {"sizes beyond an int are clamped", "{}", {set_max(logical(1e300, -1e300))}, 1, none(),
         px(INT_MAX, INT_MIN)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto config = parse_window_config(c.document);
        ASSERT_TRUE(config) << config.error().message;
        // after returns the changed limits instead of changing them in place, so each step is
        // assigned back; in the last-change case the minimum goes 10,10 then 20,30, is lifted,
        // then becomes 5,6, while the maximum stays 50,50.
        SizeLimits limits = SizeLimits::from(*config);
        for (const WindowAction& action : c.actions) limits = limits.after(action);
        EXPECT_EQ(limits.min_pixels(c.scale), c.min);
        EXPECT_EQ(limits.max_pixels(c.scale), c.max);
    }
}

}  // namespace
}  // namespace corvanta::bridge
