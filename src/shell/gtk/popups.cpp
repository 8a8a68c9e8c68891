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

// A link the user opens in a new window (target, Ctrl or middle click) that leads to another site goes to
// the desktop's browser; true when it was handed there (or refused).
bool leaves_for_the_browser(Opener* context, WebKitWebView* opener, WebKitNavigationAction* action) {
    if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return false;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* target = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!target || !*target || same_site(target, webkit_web_view_get_uri(opener))) return false;
    if (context->shell_open && context->shell_open->search(target))
        g_app_info_launch_default_for_uri(target, nullptr, nullptr);
    return true;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // Ctrl, Shift or the middle button on a link asks for a new window; this shell has none to give but
    // the desktop's browser.
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                            (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0 ||
                            webkit_navigation_action_get_mouse_button(action) == 2;
    if (!new_window) return FALSE;
    if (!leaves_for_the_browser(static_cast<Opener*>(data), view, action)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction* action, gpointer data) {
    auto* context = static_cast<Opener*>(data);
    if (leaves_for_the_browser(context, opener, action)) return nullptr;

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
    auto* context = new Opener{opener_window, std::move(shell_open)};
    g_signal_connect_data(opener, "create", G_CALLBACK(on_create), context,
                          [](gpointer p, GClosure*) { delete static_cast<Opener*>(p); }, GConnectFlags(0));
    g_signal_connect(opener, "decide-policy", G_CALLBACK(on_decide_policy), context);
}

}  // namespace corvanta::shell::gtk
