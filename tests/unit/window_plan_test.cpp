/*
 * Table-driven checks of how a WindowConfig becomes placement steps and a first paint. Each case
 * starts from a default WindowConfig and changes a few fields. It then compares the whole step
 * list, so both the chosen steps and their order are fixed. The cases show the rules: a move needs
 * both x and y, centring replaces moving and maximizing, and fullscreen comes last. A transparent
 * window is cleared first whether dark or not.
 */
#include "app/window_plan.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace corvanta;

namespace {

TEST(WindowPlan, PlacementSteps) {
    const struct {
        const char* name;
        std::function<void(WindowConfig&)> set;
        // Expected steps in order; an empty list means no placement step at all.
        std::vector<PlacementStep> steps;
    } cases[] = {
        {"nothing asked", [](WindowConfig&) {}, {}},
        {"a position", [](WindowConfig& c) { c.x = 10; c.y = -20; }, {MoveTo{10, -20}}},
        {"x alone is no position", [](WindowConfig& c) { c.x = 10; }, {}},
        {"y alone is no position", [](WindowConfig& c) { c.y = 10; }, {}},
        {"moved, then maximized", [](WindowConfig& c) { c.x = 0; c.y = 0; c.maximized = true; },
         {MoveTo{0, 0}, MaximizeWindow{}}},
        {"centred at the client size", [](WindowConfig& c) { c.center = true; c.width = 300.5; c.height = 200; },
         {CenterOnMonitor{300.5, 200}}},
        {"centring wins over a position and maximizing",
         [](WindowConfig& c) { c.center = true; c.x = 5; c.y = 5; c.maximized = true; }, {CenterOnMonitor{800, 600}}},
        {"fullscreen after centring", [](WindowConfig& c) { c.center = true; c.fullscreen = true; },
         {CenterOnMonitor{800, 600}, FullscreenWindow{}}},
        {"fullscreen after everything else",
         [](WindowConfig& c) { c.x = 1; c.y = 2; c.maximized = true; c.fullscreen = true; },
         {MoveTo{1, 2}, MaximizeWindow{}, FullscreenWindow{}}},
        {"fields without a step change nothing",
         [](WindowConfig& c) { c.focus = false; c.visible = false; c.content_protected = true; c.hidden_title = true; },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh default config per case keeps one case's fields out of the next; the centring
        // cases show the default client size is 800 by 600.
        WindowConfig config;
        c.set(config);
        // Comparing whole vectors checks the count, the kinds and the order of steps together.
        EXPECT_EQ(placement_steps(config), c.steps);
    }
}

TEST(WindowPlan, FirstPaint) {
    const struct {
        bool transparent;
        bool dark;
        // An opaque window paints Dark when dark is true and Engine otherwise; only transparent
        // and the dark argument vary.
        FirstPaint paint;
    } cases[] = {
        {false, false, FirstPaint::Engine},
        {false, true, FirstPaint::Dark},
        {true, false, FirstPaint::Clear},
        {true, true, FirstPaint::Clear},
    };
    for (const auto& c : cases) {
        WindowConfig config;
        config.transparent = c.transparent;
        // Streaming both flags identifies the failing row, since this loop has no SCOPED_TRACE.
        EXPECT_EQ(first_paint(config, c.dark), c.paint) << c.transparent << c.dark;
    }
}

}  // namespace
