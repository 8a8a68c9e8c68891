// The keys people expect from a browser tab: zoom, reload, back and forward, find, print.
#pragma once

#include <gtk/gtk.h>

#include "shell/gtk/chrome.hpp"

namespace corvanta::shell::gtk {

void install_keys(GtkWindow* window, Chrome* chrome);

}  // namespace corvanta::shell::gtk
