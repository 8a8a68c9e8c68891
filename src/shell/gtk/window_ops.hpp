// The bridge's window commands carried out on a GTK window.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "bridge/shell_port.hpp"
#include "bridge/size_limits.hpp"
#include "support/result.hpp"

namespace corvanta::shell::gtk {

// Carries out action on the window and answers JSON text (reads) or "null" (actions). limits are the
// window's size limits, which setMinSize and setMaxSize change.
Result<std::string> manage_window(GtkWindow* window, WebKitWebView* view, bridge::SizeLimits& limits,
                                  const bridge::WindowAction& action);

}  // namespace corvanta::shell::gtk
