#include "shell/gtk/page_bridge.hpp"

#include <memory>

#include "bridge/page_script.hpp"
#include "shell/gtk/app_state.hpp"

namespace corvanta::shell::gtk {
namespace {

struct Channel {
    std::weak_ptr<AppState> app;
    std::string label;
};

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* channel = static_cast<Channel*>(data);
    auto app = channel->app.lock();
    if (!app) return;
    auto window = app->windows.find(channel->label);
    if (window == app->windows.end()) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // Call messages are posted as text; anything else is not a call message.
    std::string text;
    if (jsc_value_is_string(value)) {
        char* raw = jsc_value_to_string(value);
        text = raw ? raw : "";
        g_free(raw);
    } else {
        char* json = jsc_value_to_json(value, 0);
        text = json ? json : "";
        g_free(json);
    }
    // The web view layer's mouse texts serve windows without decorations, which this shell moves natively.
    if (text == bridge::kMouseDownText || text == bridge::kMouseMoveText) return;
    const char* address = webkit_web_view_get_uri(window->second.web_view);
    if (app->on_call) app->on_call(channel->label, std::move(text), address ? address : "");
}

}  // namespace

WebKitUserContentManager* make_content_manager(AppState& app, const std::string& label) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    g_signal_connect_data(manager, "script-message-received::corvanta", G_CALLBACK(on_message),
                          new Channel{app.weak_from_this(), label},
                          [](gpointer p, GClosure*) { delete static_cast<Channel*>(p); }, GConnectFlags(0));
    webkit_user_content_manager_register_script_message_handler(manager, "corvanta");
    return manager;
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
        WebKitUserScript* all = webkit_user_script_new(scripts->all_frames.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        WebKitUserScript* top = webkit_user_script_new(scripts->top_frame.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, all);
        webkit_user_content_manager_add_script(manager, top);
        webkit_user_script_unref(all);
        webkit_user_script_unref(top);
    }
    return true;
}

}  // namespace corvanta::shell::gtk
