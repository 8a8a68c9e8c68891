// Downloads go to the user's Downloads folder under a name that never overwrites a file, with progress
// and the outcome shown at the foot of the window that started them.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/gtk/chrome.hpp"

namespace corvanta::shell::gtk {

// find_chrome maps a download's web view to its window's chrome (nullptr when the window is gone).
void install_downloads(WebKitWebContext* context, std::string downloads_dir,
                       std::function<Chrome*(WebKitWebView*)> find_chrome);

}  // namespace corvanta::shell::gtk
