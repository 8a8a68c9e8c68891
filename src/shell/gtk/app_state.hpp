// The running application's state, owned by the GTK main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "app/rendering.hpp"
#include "app/startup_context.hpp"
#include "bridge/bridge.hpp"
#include "bridge/shell_port.hpp"
#include "bridge/size_limits.hpp"
#include "content/local_address.hpp"
#include "content/local_origin.hpp"
#include "content/recent_files.hpp"
#include "platform/path_scope.hpp"
#include "shell/gtk/chrome.hpp"
#include "shell/gtk/gobject.hpp"

namespace corvanta::shell {

// A posted message awaiting its answer. Dropping it unanswered lets the web view answer undefined, which the
// page script ignores.
class PendingAnswer {
public:
    PendingAnswer(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(gtk::GObjectPtr<JSCContext>::ref(context)) {}
    PendingAnswer(PendingAnswer&& other) noexcept
        : reply_(std::exchange(other.reply_, nullptr)), context_(std::move(other.context_)) {}
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;
    PendingAnswer& operator=(PendingAnswer&&) = delete;
    ~PendingAnswer() {
        if (reply_) webkit_script_message_reply_unref(reply_);
    }
    // Hands text to the page as the answer to its message.
    void give(const std::string& text) {
        const gtk::GBytesPtr bytes(g_bytes_new(text.data(), text.size()));
        const auto value = gtk::GObjectPtr<JSCValue>::adopt(jsc_value_new_string_from_bytes(context_.get(), bytes.get()));
        webkit_script_message_reply_return_value(reply_, value.get());
    }

private:
    WebKitScriptMessageReply* reply_;
    gtk::GObjectPtr<JSCContext> context_;
};

struct WindowState {
    std::string label;
    GtkWindow* window = nullptr;  // owned by GTK until destroyed
    WebKitWebView* web_view = nullptr;
    gtk::Chrome* chrome = nullptr;  // owned by its widgets
    bool follows_desktop_theme = false;
    std::shared_ptr<content::LocalRequestHandler> local;  // holds the window's origin
    uint64_t document = 0;  // counts the documents committed in the web view: the current one's number
    std::unordered_map<uint64_t, PendingAnswer> answers{};  // the current document's calls, by call number
    bridge::SizeLimits size_limits{};                       // as last applied to the window
    // The title-bar functions the window manager offers, as last set; applied again whenever GTK realizes
    // the window, since only a realized window has them.
    bool maximizable = true;
    bool minimizable = true;
};

struct AppState : std::enable_shared_from_this<AppState> {
    StartupContext context;
    std::string invoke_key;
    gtk::GObjectPtr<WebKitWebContext> web_context;
    std::map<std::string, WindowState> windows;  // by label
    RenderingMode rendering = RenderingMode::EngineDefault;  // every web view's, chosen once at start-up
    std::string data_dir;                        // the web view's profile
    std::string cache_dir;
    std::string downloads_dir;
    bridge::Scopes scopes;  // shared by every window; each scope locks its own pattern sets
    content::LocalAddress local_address{""};  // which documents are local
    content::RecentFiles recent_files;  // the files of recent asset answers, for the next range of each
    guint recent_files_timer = 0;       // closes them once idle
    bool hands_over = false;  // a second start: windows are checked, not built (the running instance shows its own)
    std::unique_ptr<bridge::ShellPort> port;
    std::unique_ptr<bridge::Bridge> bridge;  // after port: it holds a reference to it

    uint64_t calls = 0;  // numbers the posted messages

    // A text posted by a window's current document (label, text, document address and number, call
    // number); whether the call will be answered. Set by the bridge.
    std::function<bool(const std::string& label, std::string text, std::string address, uint64_t document,
                       uint64_t call)>
        on_call;

    WindowState* window_of(WebKitWebView* view) {
        for (auto& [label, state] : windows)
            if (state.web_view == view) return &state;
        return nullptr;
    }
};

}  // namespace corvanta::shell
