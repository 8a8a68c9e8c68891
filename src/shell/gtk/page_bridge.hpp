// The page side of the bridge on WebKitGTK: each window's user content (the bridge script, injected at
// document start, the key-bearing part into the top frame only) and its message channel.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace corvanta::shell {

struct AppState;

namespace gtk {

// A content manager for the window with this label: the channel "corvanta" hands each posted text, with the
// window's current document address, to AppState::on_call.
WebKitUserContentManager* make_content_manager(AppState& app, const std::string& label);

// Injects the current bridge script into every window (again), so new documents see the current window
// list. Returns false when the script cannot be assembled.
bool refresh_page_scripts(AppState& app);

}  // namespace gtk
}  // namespace corvanta::shell
