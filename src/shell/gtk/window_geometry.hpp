// Placing and sizing native windows: shared by window creation and the bridge's window commands.
#pragma once

#include <gtk/gtk.h>

#include "bridge/size_limits.hpp"

namespace corvanta::shell::gtk {

// Whole pixels of a value inside the core's bounds (check_extent), so the result always fits.
int px(double logical);

// The monitor that holds the window (the primary, or the first, before it is placed).
GdkMonitor* monitor_for(GtkWindow* window);

// Outer top-left at left + (monitor width - client width) / 2, top likewise, over the monitor's full area,
// in whole device pixels with truncating division. A maximized window is restored first; no activation.
void center(GtkWindow* window, double client_width, double client_height);

// Sets both size limits at once, at the window's scale: GTK replaces every limit on each call.
void apply_size_limits(GtkWindow* window, const bridge::SizeLimits& limits);

// Which title-bar functions the window manager offers. Only a realized window has them: the window applies
// its own again on realize.
void apply_wm_functions(GtkWindow* window, bool maximizable, bool minimizable);

}  // namespace corvanta::shell::gtk
