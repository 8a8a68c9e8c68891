/*
 * Converts the core's logical sizes and positions into GTK calls: rounding to whole pixels, size
 * hints, centring and window-manager function flags. monitor_for supplies the monitor that center
 * works over. apply_size_limits and apply_wm_functions serve both window creation and the window
 * commands, which call them again after changing the stored limits or flags.
 */
#include "shell/gtk/window_geometry.hpp"

#include <cmath>

namespace corvanta::shell::gtk {

// std::lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
int px(double logical) { return static_cast<int>(std::lround(logical)); }

void apply_size_limits(GtkWindow* window, const bridge::SizeLimits& limits) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    GdkGeometry hints{};
    int mask = 0;
    // A limit absent from SizeLimits leaves its hint bit clear, so GTK sets no bound on that side.
    if (const auto min = limits.min_pixels(scale)) {
        hints.min_width = min->width;
        hints.min_height = min->height;
        mask |= GDK_HINT_MIN_SIZE;
    }
    if (const auto max = limits.max_pixels(scale)) {
        hints.max_width = max->width;
        hints.max_height = max->height;
        mask |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
}

GdkMonitor* monitor_for(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    // Before realization there is no GdkWindow, so the primary monitor, or monitor 0 when none is
    // primary, stands in.
    if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window)))
        return gdk_display_get_monitor_at_window(display, gdk_window);
    if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
    return gdk_display_get_monitor(display, 0);
}

void center(GtkWindow* window, double client_width, double client_height) {
    GdkMonitor* monitor = monitor_for(window);
    if (!monitor) return;
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    // For a monitor at x 0, 1920 wide at scale 1, and a client width of 800: x = 0 + (1920 - 800)
    // / 2 = 560.
    const int x = area.x * scale + (area.width * scale - px(client_width * scale)) / 2;
    const int y = area.y * scale + (area.height * scale - px(client_height * scale)) / 2;
    gtk_window_unmaximize(window);
    // The device-pixel result is divided back by the scale for gtk_window_move, truncating again.
    gtk_window_move(window, x / scale, y / scale);
}

void apply_wm_functions(GtkWindow* window, bool maximizable, bool minimizable) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (!gdk_window) return;
    // GDK_FUNC_ALL plus a bit removes that function.
    int functions = GDK_FUNC_ALL;
    if (!maximizable) functions |= GDK_FUNC_MAXIMIZE;
    if (!minimizable) functions |= GDK_FUNC_MINIMIZE;
    gdk_window_set_functions(gdk_window, static_cast<GdkWMFunction>(functions));
}

}  // namespace corvanta::shell::gtk
