// While the window takes drops (a local document is shown and the window keeps file drop on), it takes them
// in place of the web view: the page never receives dropped files. Hovering reports the dragged paths (copy
// effect) or none (no effect), leaving cancels, dropping hands the paths on. Other drags are the web view's,
// as in a browser, but for a drop of files, which the shell hands to the page itself.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace corvanta::shell::gtk {

struct DropHandlers {
    std::function<void(const std::vector<std::string>& paths)> hover;  // empty: the drag holds no files
    std::function<void()> cancelled;                                  // a file drag left without a drop
    std::function<void(const std::vector<std::string>& paths)> dropped;
    std::function<bool()> takes_over;  // whether the window takes drops now (content::window_takes_drops)
};

void install_file_drop(WebKitWebView* view, DropHandlers handlers);

// Local paths of a text/uri-list (file: URIs only).
std::vector<std::string> paths_of_uri_list(const char* uri_list);

}  // namespace corvanta::shell::gtk
