/*
 * Routes a web view's navigations and new-window requests through content::navigation_step and
 * content::new_window_place, which choose between following in the app, handing the address to the
 * desktop, or ignoring it. A new window kept in the app becomes a transient, dialog-type toplevel
 * whose view is related to the opener but has empty user content, and it is fitted with the same
 * chrome, keys, dialogs, permission prompts, notifications, image paste and, recursively, these
 * same popup rules. One Opener record serves both of a view's handlers and is freed through the
 * create connection.
 */
#include "shell/gtk/popups.hpp"

#include <string>

#include "content/browser_tab.hpp"
#include "shell/gtk/chrome.hpp"
#include "shell/gtk/committed.hpp"
#include "shell/gtk/dialogs.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/keys.hpp"
#include "shell/gtk/notifications.hpp"
#include "shell/gtk/paste.hpp"
#include "shell/gtk/permissions.hpp"

namespace corvanta::shell::gtk {
namespace {

struct Opener {
    GtkWindow* window;
    std::shared_ptr<const Regex> shell_open;
    content::LocalAddress local;
};

std::string target_of(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // An action without a request or URI yields an empty target.
    return uri ? uri : "";
}

content::OpenedBy opened_by(WebKitNavigationAction* action) {
    // Only a link click counts as Link; every other navigation type counts as Script.
    return webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED
               ? content::OpenedBy::Link
               : content::OpenedBy::Script;
}

void hand_to_desktop(GtkWindow* window, const std::string& target) {
    GErrorPtr error;
    // A failed hand-off only warns; the navigation is refused in the view either way.
    if (!gtk_show_uri_on_window(window, target.c_str(), GDK_CURRENT_TIME, error.out()))
        g_warning("cannot hand %s to the desktop: %s", target.c_str(), error->message);
}

void on_ready_to_show(WebKitWebView* view, gpointer data) {
    auto* window = static_cast<GtkWindow*>(data);
    WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(properties, &geometry);
    // Geometry comes from the page's window features; a width or height of zero or less falls back
    // to 500 by 650.
    const int width = geometry.width > 0 ? geometry.width : 500;
    const int height = geometry.height > 0 ? geometry.height : 650;
    gtk_window_set_default_size(window, width, height);
    // The window is shown only now, once the page is ready, not when it is created.
    gtk_window_present(window);
}

// The popup page's window.close() destroys its whole toplevel.
void on_popup_close(WebKitWebView*, gpointer data) { gtk_widget_destroy(GTK_WIDGET(data)); }

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    const char* title = webkit_web_view_get_title(view);
    // A missing or empty title falls back to "Corvanta".
    gtk_window_set_title(GTK_WINDOW(data), title && *title ? title : "Corvanta");
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    // Response decisions keep WebKit's default handling; only navigation and new-window decisions
    // are judged here.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* context = static_cast<Opener*>(data);
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    const std::string document = committed_document(view);
    const std::string target = target_of(action);
    const content::Navigation navigation{
        document,
        target,
        type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
        (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0 || webkit_navigation_action_get_mouse_button(action) == 2,
        webkit_navigation_action_is_user_gesture(action) != FALSE,
        opened_by(action),
    };
    switch (content::navigation_step(context->local, context->shell_open.get(), navigation)) {
        // FALSE leaves the decision to WebKit's default, which follows the navigation.
        case content::NavigationStep::Follow: return FALSE;
        case content::NavigationStep::Desktop: hand_to_desktop(context->window, target); break;
        case content::NavigationStep::Ignore: break;
    }
    // Desktop and Ignore both stop the navigation in this view.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction* action, gpointer data) {
    auto* context = static_cast<Opener*>(data);
    const std::string target = target_of(action);
    switch (content::new_window_place(context->local, context->shell_open.get(),
                                      {committed_document(opener), target, opened_by(action)})) {
        case content::NewWindowPlace::InApp: break;
        // Returning null refuses the window; for Desktop the address has already gone to the
        // desktop.
        case content::NewWindowPlace::Desktop: hand_to_desktop(context->window, target); return nullptr;
        case content::NewWindowPlace::Nowhere: return nullptr;
    }

    // The popup shares the opener's web process and profile but not its user content: no bridge script
    // and no message handler, so a page of another origin in it can never reach the native side.
    const auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    // The related view shares the opener's web process, and the settings object is the opener's
    // own.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "user-content-manager",
                                              content.get(), "settings", webkit_web_view_get_settings(opener), nullptr));

    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, "Corvanta");
    gtk_window_set_transient_for(window, context->window);
    // Closing the opener's window also destroys the popup.
    gtk_window_set_destroy_with_parent(window, TRUE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    Chrome* chrome = make_chrome(view);
    gtk_container_add(GTK_CONTAINER(window), chrome->root);
    install_keys(window, chrome);
    // Tracked before the installs below, which read the committed document.
    track_committed_document(view);
    install_page_dialogs(window, view, context->local);
    install_permission_prompts(window, view);
    install_notifications(window, view);
    install_image_paste(window, view, context->local);
    // Popups of a popup follow the same rules, with the popup as their transient parent.
    install_popups(window, view, context->shell_open, context->local);
    g_signal_connect(view, "ready-to-show", G_CALLBACK(on_ready_to_show), window);
    g_signal_connect(view, "close", G_CALLBACK(on_popup_close), window);
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title), window);
    return GTK_WIDGET(view);
}

}  // namespace

void install_popups(GtkWindow* opener_window, WebKitWebView* opener, std::shared_ptr<const Regex> shell_open,
                    const content::LocalAddress& local) {
    // Only the create connection frees the context; decide-policy uses the same pointer without a
    // destroy notify, and both connections live on the same view.
    auto* context = new Opener{opener_window, std::move(shell_open), local};
    g_signal_connect_data(opener, "create", G_CALLBACK(on_create), context,
                          [](gpointer p, GClosure*) { delete static_cast<Opener*>(p); }, GConnectFlags(0));
    g_signal_connect(opener, "decide-policy", G_CALLBACK(on_decide_policy), context);
}

}  // namespace corvanta::shell::gtk
