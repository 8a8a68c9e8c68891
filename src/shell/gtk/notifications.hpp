// A page's notifications as desktop notifications of this application, through the desktop's
// notification service: clicking one raises its window and reaches the page's click handler; the page's
// close() withdraws it. Without a service on the session bus the web view's own handling remains.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace corvanta::shell::gtk {

void install_notifications(GtkWindow* window, WebKitWebView* view);

}  // namespace corvanta::shell::gtk
