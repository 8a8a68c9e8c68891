// Window events as the window system reports them: resize and move (physical pixels), close requests,
// destruction, focus, blur, scale changes and theme changes, handed to the bridge for delivery.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace corvanta::shell::gtk {

struct WindowEventSink {
    // suffix: "resize", "move", ...; payload: JSON text.
    std::function<void(const std::string& suffix, const std::string& payload)> emit;
    // True when a page keeps close requests of this window (it listens with the window's own label).
    std::function<bool()> keeps_close_requests;
};

void install_window_events(GtkWindow* window, WindowEventSink sink);

}  // namespace corvanta::shell::gtk
