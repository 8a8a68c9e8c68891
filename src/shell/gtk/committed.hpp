// The document a web view shows, for views that have no window state of their own (popups) and for the
// handlers that serve every view alike. A pending navigation's address is never the document's.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace corvanta::shell::gtk {

// Starts following the view's commits; call before its first load.
void track_committed_document(WebKitWebView* view);

// The address of the document the view shows, as it committed; empty before the first commit.
std::string committed_document(WebKitWebView* view);

}  // namespace corvanta::shell::gtk
