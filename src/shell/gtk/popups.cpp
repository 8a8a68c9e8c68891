#include "shell/gtk/popups.hpp"

#include <string>

#include "shell/gtk/chrome.hpp"
#include "shell/gtk/keys.hpp"
#include "shell/gtk/permissions.hpp"
#include "support/url.hpp"

namespace corvanta::shell::gtk {
namespace {

struct Opener {
    GtkWindow* window;
    std::shared_ptr<const Regex> shell_open;
};

// Same site: same scheme and registrable host. Without a public-suffix list, hosts are compared whole;
// a provider on another host counts as another site, which only means its links leave the app.
bool same_site(const char* a, const char* b) {
    auto ua = a ? url::parse(a) : std::nullopt;
    auto ub = b ? url::parse(b) : std::nullopt;
    return ua && ub && ua->origin() == ub->origin();
}

void on_ready_to_show(WebKitWebView* view, gpointer data) {
    auto* window = static_cast<GtkWindow*>(data);
    WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(properties, &geometry);
    const int width = geometry.width > 0 ? geometry.width : 500;
    const int height = geometry.height > 0 ? geometry.height : 650;
    gtk_window_set_default_size(window, width, height);
    gtk_window_present(window);
}

void on_popup_close(WebKitWebView*, gpointer data) { gtk_widget_destroy(GTK_WIDGET(data)); }

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    const char* title = webkit_web_view_get_title(view);
    gtk_window_set_title(GTK_WINDOW(data), title && *title ? title : "Corvanta");
}

GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction* action, gpointer data) {
    auto* context = static_cast<Opener*>(data);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* target = request ? webkit_uri_request_get_uri(request) : nullptr;
    const bool user_link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    if (user_link && target && *target && !same_site(target, webkit_web_view_get_uri(opener))) {
        if (context->shell_open && context->shell_open->search(target))
            g_app_info_launch_default_for_uri(target, nullptr, nullptr);
        return nullptr;
    }

    // The popup shares the opener's web process and profile but not its user content: no bridge script
    // and no message handler, so a page of another origin in it can never reach the native side.
    auto* content = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "user-content-manager",
                                              content, "settings", webkit_web_view_get_settings(opener), nullptr));
    g_object_unref(content);

    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, "Corvanta");
    gtk_window_set_transient_for(window, context->window);
    gtk_window_set_destroy_with_parent(window, TRUE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    Chrome* chrome = make_chrome(view);
    gtk_container_add(GTK_CONTAINER(window), chrome->root);
    install_keys(window, chrome);
    install_permission_prompts(window, view);
    install_popups(window, view, context->shell_open);
    g_signal_connect(view, "ready-to-show", G_CALLBACK(on_ready_to_show), window);
    g_signal_connect(view, "close", G_CALLBACK(on_popup_close), window);
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title), window);
    return GTK_WIDGET(view);
}

}  // namespace

void install_popups(GtkWindow* opener_window, WebKitWebView* opener, std::shared_ptr<const Regex> shell_open) {
    g_signal_connect_data(opener, "create", G_CALLBACK(on_create), new Opener{opener_window, std::move(shell_open)},
                          [](gpointer p, GClosure*) { delete static_cast<Opener*>(p); }, GConnectFlags(0));
}

}  // namespace corvanta::shell::gtk
