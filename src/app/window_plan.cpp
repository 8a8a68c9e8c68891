/*
 * Turns a window description into the ordered placement steps and the first-paint choice that a
 * shell applies to a new window.
 */
#include "app/window_plan.hpp"

namespace corvanta {

std::vector<PlacementStep> placement_steps(const WindowConfig& config) {
    std::vector<PlacementStep> steps;
    if (config.center) {
        steps.emplace_back(CenterOnMonitor{config.width, config.height});
    } else {
        if (config.x && config.y) steps.emplace_back(MoveTo{*config.x, *config.y});
        if (config.maximized) steps.emplace_back(MaximizeWindow{});
    }
    if (config.fullscreen) steps.emplace_back(FullscreenWindow{});
    return steps;
}

FirstPaint first_paint(const WindowConfig& config, bool dark) {
    // Transparency comes before the theme: a transparent dark window still paints nothing.
    if (config.transparent) return FirstPaint::Clear;
    return dark ? FirstPaint::Dark : FirstPaint::Engine;
}

}  // namespace corvanta
