// Never a dead window: a page that cannot load is replaced by a built-in page that says so and retries
// (by itself, on a button, and when the network comes back); a crashed web process is reloaded; a web
// view that cannot run at all ends the process with a clear line.
#pragma once

#include <webkit2/webkit2.h>

namespace corvanta::shell::gtk {

void install_recovery(WebKitWebView* view);

}  // namespace corvanta::shell::gtk
