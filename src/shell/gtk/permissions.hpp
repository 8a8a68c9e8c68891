// Permission requests (microphone, camera, location, clipboard, ...): a native prompt naming the site; the
// answer holds for the rest of the run. Nothing is granted without the user's answer.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace corvanta::shell::gtk {

void install_permission_prompts(GtkWindow* window, WebKitWebView* view);

}  // namespace corvanta::shell::gtk
