// An image on the clipboard (a screenshot) pasted into a page that is not local reaches it as in a browser:
// a paste event carrying the image as a file. Text, and every paste into a local document, stays the
// engine's own.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "content/local_address.hpp"

namespace corvanta::shell::gtk {

// The view's committed document must be tracked (track_committed_document).
void install_image_paste(GtkWindow* window, WebKitWebView* view, const content::LocalAddress& local);

}  // namespace corvanta::shell::gtk
