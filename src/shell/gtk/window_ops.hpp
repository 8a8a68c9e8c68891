// The bridge's window commands carried out on a GTK window.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "bridge/shell_port.hpp"
#include "support/result.hpp"

namespace corvanta::shell::gtk {

// Carries out action on the window and answers JSON text (reads) or "null" (actions).
Result<std::string> manage_window(GtkWindow* window, WebKitWebView* view, const bridge::WindowAction& action);

}  // namespace corvanta::shell::gtk
