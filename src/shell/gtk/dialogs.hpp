// What a page that is not local opens as a browser tab does: alert, confirm, prompt and leave-page
// questions as dialogs modal to the window and naming the page's origin, with a way to stop a page that
// opens them in a loop; print() as the print dialog. Local documents keep the web view's own handling.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "content/local_address.hpp"

namespace corvanta::shell::gtk {

// The view's committed document must be tracked (track_committed_document).
void install_page_dialogs(GtkWindow* window, WebKitWebView* view, const content::LocalAddress& local);

}  // namespace corvanta::shell::gtk
