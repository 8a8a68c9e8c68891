#include "shell/gtk/page_bridge.hpp"

#include <memory>

#include "bridge/page_script.hpp"
#include "shell/gtk/app_state.hpp"
#include "shell/gtk/bridge_port.hpp"
#include "shell/gtk/committed.hpp"
#include "shell/gtk/gobject.hpp"

namespace corvanta::shell::gtk {
namespace {

struct UserScriptDeleter {
    void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptDeleter>;

struct Channel {
    std::weak_ptr<AppState> app;
    std::string label;
};

// Messages are answered through the web view's reply to the message: one message each way per call, where
// running a script as the answer costs a second (its result) in both directions.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* channel = static_cast<Channel*>(data);
    auto app = channel->app.lock();
    if (!app) return TRUE;
    auto window = app->windows.find(channel->label);
    if (window == app->windows.end()) return TRUE;
    // Call messages are posted as text; anything else is not a call message.
    std::string text;
    const GCharPtr raw(jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0));
    if (raw) text = raw.get();
    // The web view layer's mouse texts serve windows without decorations, which this shell moves natively.
    if (text == bridge::kMouseDownText || text == bridge::kMouseMoveText) return TRUE;
    const uint64_t call = ++app->calls;
    const uint64_t document = window->second.document;
    window->second.answers.emplace(call, PendingAnswer(reply, jsc_value_get_context(value)));
    const bool answered_later =
        app->on_call && app->on_call(channel->label, std::move(text), committed_document(window->second.web_view),
                                     document, call);
    // The window may be gone by now.
    if (!answered_later)
        if (auto still = app->windows.find(channel->label); still != app->windows.end()) still->second.answers.erase(call);
    return TRUE;
}

// Each commit is a new document (its address is kept by track_committed_document).
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* channel = static_cast<Channel*>(data);
    if (auto app = channel->app.lock()) {
        if (auto window = app->windows.find(channel->label); window != app->windows.end()) {
            ++window->second.document;
            // The left document's messages can no longer be answered; the bridge warns its successor instead.
            window->second.answers.clear();
        }
    }
}

}  // namespace

GObjectPtr<WebKitUserContentManager> make_content_manager(AppState& app, const std::string& label) {
    auto manager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    connect_owned(manager.get(), "script-message-with-reply-received::corvanta", G_CALLBACK(on_message),
                  std::make_unique<Channel>(Channel{app.weak_from_this(), label}));
    webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), "corvanta", nullptr);
    return manager;
}

void number_documents(AppState& app, WebKitWebView* view, const std::string& label) {
    connect_owned(view, "load-changed", G_CALLBACK(on_load_changed),
                  std::make_unique<Channel>(Channel{app.weak_from_this(), label}));
}

Result<Ok> start_bridge(AppState& app, platform::PathScope::Resolver resolver) {
    auto names = bridge::page_script_names();
    if (!names) return names.error();
    app.port = make_gtk_port(app.weak_from_this());
    auto config = bridge::bridge_config(app.context, app.invoke_key, app.scopes, std::move(resolver),
                                        *names);
    auto created = bridge::Bridge::create(std::move(config), *app.port);
    if (!created) return created.error();
    app.bridge = std::move(created).value();
    app.on_call = [weak = app.weak_from_this()](const std::string& label, std::string text, std::string address,
                                                uint64_t document, uint64_t call) {
        auto state = weak.lock();
        return state && state->bridge && state->bridge->receive({label, std::move(address), document, call}, text);
    };
    return Ok{};
}

namespace {

void deliver(AppState& app, const std::string& target, std::string_view event, std::optional<std::string_view> source,
             const std::string& payload) {
    auto script = bridge::event_delivery_script(app.bridge->page_names().dispatcher, event, source, payload);
    if (script) app.port->run_script(target, std::move(script).value());
}

}  // namespace

void emit_window_event(AppState& app, const std::string& source, std::string_view suffix, const std::string& payload) {
    if (!app.bridge) return;
    const std::string event = std::string(bridge::kEventPrefix) + std::string(suffix);
    for (const auto& target : app.bridge->listeners().window_event_targets(source, event))
        deliver(app, target, event, source, payload);
}

bool keeps_close_requests(AppState& app, const std::string& label) {
    return app.bridge && app.bridge->listeners().has_listener(label, label, std::string(bridge::kEventPrefix) + "close-requested");
}

void announce_window_created(AppState& app, const std::string& label) {
    if (!app.bridge) return;
    auto name = bridge::js_string(label);
    if (!name) return;
    // Documents already open learn of the window as later ones do, before its event reaches them.
    std::vector<std::string> labels;
    for (const auto& [other, state] : app.windows) labels.push_back(other);
    auto list = bridge::window_list_script(labels);
    const std::string event = std::string(bridge::kEventPrefix) + "window-created";
    for (const auto& [other, state] : app.windows) {
        if (other == label) continue;
        if (list) app.port->run_script(other, *list);
        deliver(app, other, event, std::nullopt, "{\"label\":" + *name + "}");
    }
}

void announce_window_destroyed(AppState& app, const std::string& label) {
    if (!app.bridge) return;
    app.bridge->window_destroyed(label);
    auto script = bridge::window_removed_script(label);
    if (!script) return;
    // The window's "destroyed" is delivered by a handler of the same signal that runs after this one; the
    // label leaves the lists afterwards, from the event loop.
    app.port->post([weak = app.weak_from_this(), label, script = std::move(script).value()] {
        auto state = weak.lock();
        if (!state) return;
        for (const auto& [other, window] : state->windows)
            if (other != label) state->port->run_script(other, script);
    });
}

std::string paths_json(const std::vector<std::string>& paths) {
    std::string out = "[";
    for (const auto& path : paths) {
        auto text = bridge::js_string(path);  // a name that is not UTF-8 cannot travel as JSON
        if (!text) continue;
        if (out.size() > 1) out += ',';
        out += *text;
    }
    return out + "]";
}

void files_dropped(AppState& app, const std::string& label, const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        const bool file = g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
        // Failures to add leave the scopes as they were; the drop goes on.
        (void)bridge::add_to_both(*app.scopes.file_access, *app.scopes.asset_protocol, path,
                                  file ? platform::Added::File : platform::Added::Folder);
    }
    emit_window_event(app, label, "file-drop", paths_json(paths));
}

bool refresh_page_scripts(AppState& app) {
    std::vector<std::string> labels;
    for (const auto& [label, state] : app.windows) labels.push_back(label);
    for (auto& [label, state] : app.windows) {
        bridge::PageScriptValues values;
        values.plain_http = app.context.manifest.security.plain_http;
        values.freeze_prototype = app.context.manifest.security.freeze_prototype;
        values.invoke_key = app.invoke_key;
        values.pattern = app.context.manifest.bridge.pattern;
        values.window_labels = labels;
        values.current_label = label;
        auto scripts = bridge::page_scripts(values);
        if (!scripts) return false;
        WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(state.web_view);
        webkit_user_content_manager_remove_all_scripts(manager);
        // Added in this order, run in this order.
        const UserScriptPtr all(webkit_user_script_new(scripts->all_frames.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
        const UserScriptPtr top(webkit_user_script_new(scripts->top_frame.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
        webkit_user_content_manager_add_script(manager, all.get());
        webkit_user_content_manager_add_script(manager, top.get());
    }
    return true;
}

}  // namespace corvanta::shell::gtk
