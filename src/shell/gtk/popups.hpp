// Windows a page opens: window.open gets an in-app window related to its opener (same profile, user agent,
// able to talk back and to close itself), so sign-in flows work; a link the user opens in a new window
// that leads to another site goes to the desktop's default browser.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "support/regex.hpp"

namespace corvanta::shell::gtk {

// shell_open: the pattern a target must match before the desktop's browser gets it.
void install_popups(GtkWindow* opener_window, WebKitWebView* opener, std::shared_ptr<const Regex> shell_open);

}  // namespace corvanta::shell::gtk
