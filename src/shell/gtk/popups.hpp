// Windows a page opens, where content::new_window_place says: in-app windows are related to their opener
// (same profile, user agent, able to talk back and to close itself), so sign-in flows work; others go to the
// desktop's handler for their address.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "content/local_address.hpp"
#include "support/regex.hpp"

namespace corvanta::shell::gtk {

// shell_open: what a local document may hand to the desktop. The opener's committed document must be
// tracked (track_committed_document).
void install_popups(GtkWindow* opener_window, WebKitWebView* opener, std::shared_ptr<const Regex> shell_open,
                    const content::LocalAddress& local);

}  // namespace corvanta::shell::gtk
