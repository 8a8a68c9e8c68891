// The window takes drops in place of the web view: the page never receives dropped files. Hovering reports
// the dragged paths (copy effect) or none (no effect), leaving cancels, dropping hands the paths on.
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
};

void install_file_drop(WebKitWebView* view, DropHandlers handlers);

// Local paths of a text/uri-list (file: URIs only).
std::vector<std::string> paths_of_uri_list(const char* uri_list);

}  // namespace corvanta::shell::gtk
