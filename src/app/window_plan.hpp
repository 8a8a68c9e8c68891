// What a window description asks of a new native window beyond setting its fields one by one: where it
// goes, in which order, and what it paints first. Decided here for every shell; a shell only applies it.
//
// Fields that nothing on our desktops answers, so no shell applies them: contentProtected (X11 cannot keep a
// window out of screen capture), additionalBrowserArgs (the web view has no browser command line),
// titleBarStyle, hiddenTitle and tabbingIdentifier (macOS only), acceptFirstMouse (macOS activation). focus
// is not applied either: a shown window is always activated.
#pragma once

#include <variant>
#include <vector>

#include "app/window_config.hpp"

namespace corvanta {

// Steps of placing a new window, in logical pixels.
struct CenterOnMonitor {
    double width = 0;  // the client size the window will have
    double height = 0;
    bool operator==(const CenterOnMonitor&) const = default;
};
struct MoveTo {
    double x = 0;
    double y = 0;
    bool operator==(const MoveTo&) const = default;
};
struct MaximizeWindow {
    bool operator==(const MaximizeWindow&) const = default;
};
struct FullscreenWindow {
    bool operator==(const FullscreenWindow&) const = default;
};
using PlacementStep = std::variant<CenterOnMonitor, MoveTo, MaximizeWindow, FullscreenWindow>;

// The steps in the order a shell applies them. Centring wins over a position and over maximizing, since it
// restores a maximized window; a position needs both x and y; fullscreen comes last, over any of them.
std::vector<PlacementStep> placement_steps(const WindowConfig& config);

// What the web view paints until the page's first frame.
enum class FirstPaint {
    Engine,  // the engine's own background
    Clear,   // nothing: a transparent window shows what lies behind it
    Dark,    // a dark grey, so a dark window never flashes white
};

// dark: whether the window draws dark (its own theme, else the desktop's).
FirstPaint first_paint(const WindowConfig& config, bool dark);

}  // namespace corvanta
