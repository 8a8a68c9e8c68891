// The page side of the bridge on WebKitGTK: each window's user content (the bridge script, injected at
// document start, the key-bearing part into the top frame only) and its message channel.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/path_scope.hpp"
#include "shell/gtk/gobject.hpp"
#include "support/result.hpp"

namespace corvanta::shell {

struct AppState;

namespace gtk {

// A content manager for the window with this label: the channel "corvanta" hands each posted text, with the
// window's current document address, to AppState::on_call.
GObjectPtr<WebKitUserContentManager> make_content_manager(AppState& app, const std::string& label);

// Numbers the documents the window's web view commits, so that replies go only to the calling document.
void number_documents(AppState& app, WebKitWebView* view, const std::string& label);

// Creates the bridge with the GTK port and routes every window's posted texts to it.
Result<Ok> start_bridge(AppState& app, platform::PathScope::Resolver resolver);

// A window event from the window with label source, delivered to the windows that listen for it.
void emit_window_event(AppState& app, const std::string& source, std::string_view suffix, const std::string& payload);
// Whether a page keeps close requests of this window (it listens with the window's own label).
bool keeps_close_requests(AppState& app, const std::string& label);
// "window-created" to every other window; "destroyed" clean-up in the others.
void announce_window_created(AppState& app, const std::string& label);
void announce_window_destroyed(AppState& app, const std::string& label);
// Dropped paths join both scopes (files as files, anything else as a folder, not recursive); then
// "file-drop" goes out.
void files_dropped(AppState& app, const std::string& label, const std::vector<std::string>& paths);
std::string paths_json(const std::vector<std::string>& paths);

// Injects the current bridge script into every window (again), so new documents see the current window
// list. Returns false when the script cannot be assembled.
bool refresh_page_scripts(AppState& app);

}  // namespace gtk
}  // namespace corvanta::shell
