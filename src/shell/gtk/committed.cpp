#include "shell/gtk/committed.hpp"

namespace corvanta::shell::gtk {
namespace {

constexpr char kKey[] = "corvanta-committed-document";

std::string* address_of(WebKitWebView* view) {
    return static_cast<std::string*>(g_object_get_data(G_OBJECT(view), kKey));
}

// At commit the view's address is the new document's own; before it, the view reports the pending one.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* address = webkit_web_view_get_uri(view);
    *static_cast<std::string*>(data) = address ? address : "";
}

}  // namespace

void track_committed_document(WebKitWebView* view) {
    if (address_of(view)) return;
    auto* address = new std::string;
    // The view owns the address; its handler only writes it.
    g_object_set_data_full(G_OBJECT(view), kKey, address, [](gpointer p) { delete static_cast<std::string*>(p); });
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), address);
}

std::string committed_document(WebKitWebView* view) {
    const std::string* address = address_of(view);
    return address ? *address : "";
}

}  // namespace corvanta::shell::gtk
