// The running application's state, owned by the GTK main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "content/local_origin.hpp"
#include "app/startup_context.hpp"
#include "bridge/bridge.hpp"
#include "bridge/path_scope.hpp"
#include "bridge/shell_port.hpp"
#include "shell/gtk/chrome.hpp"
#include "shell/gtk/gobject.hpp"

namespace corvanta::shell {

struct WindowState {
    std::string label;
    GtkWindow* window = nullptr;  // owned by GTK until destroyed
    WebKitWebView* web_view = nullptr;
    gtk::Chrome* chrome = nullptr;  // owned by its widgets
    bool follows_desktop_theme = false;
    std::shared_ptr<content::LocalRequestHandler> local;  // holds the window's origin
    uint64_t document = 0;  // counts the documents committed in the web view: the current one's number
};

struct AppState : std::enable_shared_from_this<AppState> {
    StartupContext context;
    std::string invoke_key;
    gtk::GObjectPtr<WebKitWebContext> web_context;
    std::map<std::string, WindowState> windows;  // by label
    std::string data_dir;                        // the web view's profile
    std::string cache_dir;
    std::string downloads_dir;
    bridge::Scopes scopes;  // shared by every window; each scope locks its own pattern sets
    std::unique_ptr<bridge::ShellPort> port;
    std::unique_ptr<bridge::Bridge> bridge;  // after port: it holds a reference to it

    // A text posted by a window's current document (label, text, document address and number); set by
    // the bridge.
    std::function<void(const std::string& label, std::string text, std::string address, uint64_t document)> on_call;

    WindowState* window_of(WebKitWebView* view) {
        for (auto& [label, state] : windows)
            if (state.web_view == view) return &state;
        return nullptr;
    }
};

}  // namespace corvanta::shell
