#include "shell/gtk/committed.hpp"

namespace corvanta::shell::gtk {
namespace {

constexpr char kKey[] = "corvanta-committed-document";

// At commit the view's address is the new document's own; before it, the view reports the pending one.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* address = webkit_web_view_get_uri(view);
    g_object_set_data_full(G_OBJECT(view), kKey, g_strdup(address ? address : ""), g_free);
}

}  // namespace

void track_committed_document(WebKitWebView* view) {
    if (g_object_get_data(G_OBJECT(view), kKey)) return;
    g_object_set_data_full(G_OBJECT(view), kKey, g_strdup(""), g_free);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

std::string committed_document(WebKitWebView* view) {
    const auto* address = static_cast<const char*>(g_object_get_data(G_OBJECT(view), kKey));
    return address ? address : "";
}

}  // namespace corvanta::shell::gtk
