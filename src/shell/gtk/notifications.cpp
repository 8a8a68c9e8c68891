/*
 * Shows a page's notifications through the freedesktop notification service on the session bus,
 * with one process-wide Service shared by all windows. The Notify call is asynchronous: a Sending
 * keeps the notification and watches for the page closing it until the reply comes, then on_shown
 * either withdraws it at once or files it in the shown map under the service's id. From then on,
 * the service's ActionInvoked presents the window and reports a click, its NotificationClosed
 * closes the page's notification, and a close on the page side withdraws it from the service. With
 * no session bus the web view's default handling runs.
 */
#include "shell/gtk/notifications.hpp"

#include <gio/gio.h>

#include <map>
#include <memory>
#include <string>

#include "content/browser_tab.hpp"
#include "shell/gtk/gobject.hpp"

namespace corvanta::shell::gtk {
namespace {

constexpr char kName[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";

struct Shown {
    GObjectPtr<WebKitNotification> notification;
    // Registered as a weak pointer, so it reads null once the window is finalized.
    GtkWindow* window;  // weak: cleared when the window goes
    gulong closed_handler;
};

struct Service {
    GDBusConnection* bus = nullptr;  // none: no session bus
    // Set on the first attempt so a missing bus is looked for only once.
    bool tried = false;
    std::map<guint32, Shown> shown;  // by the service's id
};

// A function-local static: built on first use, shared by every window.
Service& service() {
    static Service s;
    return s;
}

// An unknown id is ignored. The closed handler and the weak pointer go first, since the weak
// pointer's address lies in the map entry about to be erased.
void forget(guint32 id) {
    auto found = service().shown.find(id);
    if (found == service().shown.end()) return;
    Shown& shown = found->second;
    g_signal_handler_disconnect(shown.notification.get(), shown.closed_handler);
    if (shown.window) g_object_remove_weak_pointer(G_OBJECT(shown.window), reinterpret_cast<gpointer*>(&shown.window));
    // Erased last: dropping the notification may run the page's handlers.
    const GObjectPtr<WebKitNotification> notification = std::move(shown.notification);
    service().shown.erase(found);
}

void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal, GVariant* parameters,
               gpointer) {
    guint32 id = 0;
    // The type is checked before g_variant_get, which needs the parameters to match its format.
    if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        const char* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        auto found = service().shown.find(id);
        // Only the "default" action, the one Notify registers, is acted on.
        if (found == service().shown.end() || g_strcmp0(action, "default") != 0) return;
        if (found->second.window) gtk_window_present(found->second.window);
        webkit_notification_clicked(found->second.notification.get());
    } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        // The close reason is read into nothing and ignored.
        g_variant_get(parameters, "(uu)", &id, nullptr);
        auto found = service().shown.find(id);
        if (found == service().shown.end()) return;
        // The copy holds a reference past forget; forget runs first so the closed signal that
        // close emits no longer reaches on_closed, and nothing is withdrawn from the service.
        const GObjectPtr<WebKitNotification> notification = found->second.notification;
        forget(id);
        webkit_notification_close(notification.get());  // the page's close event
    }
}

GDBusConnection* bus() {
    Service& s = service();
    // The cached result is returned even when it is null.
    if (s.tried) return s.bus;
    s.tried = true;
    // Errors are discarded; a null result means notifications fall back to the web view.
    s.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!s.bus) return nullptr;
    // Subscribes to every signal the service emits on its path and interface; on_signal picks the
    // two it handles.
    g_dbus_connection_signal_subscribe(s.bus, kName, kName, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                       on_signal, nullptr, nullptr);
    return s.bus;
}

void withdraw(guint32 id) {
    // Fire and forget: the reply is not read.
    g_dbus_connection_call(bus(), kName, kPath, kName, "CloseNotification", g_variant_new("(u)", id), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

// The page's close(), or a notification the web view replaced.
void on_closed(WebKitNotification*, gpointer data) {
    // The id travels as the handler's pointer data.
    const auto id = static_cast<guint32>(GPOINTER_TO_UINT(data));
    forget(id);
    withdraw(id);
}

struct Sending {
    GObjectPtr<WebKitNotification> notification;
    GtkWindow* window;    // weak
    bool closed = false;  // closed by the page before the service answered
    gulong closed_handler;
};

void on_closed_while_sending(WebKitNotification*, gpointer data) { static_cast<Sending*>(data)->closed = true; }

// The Sending is freed however this returns; answer is null when the call failed, and then nothing
// is shown or filed.
void on_shown(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Sending> sending(static_cast<Sending*>(data));
    const GVariantPtr answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
    g_signal_handler_disconnect(sending->notification.get(), sending->closed_handler);
    if (sending->window) g_object_remove_weak_pointer(G_OBJECT(sending->window), reinterpret_cast<gpointer*>(&sending->window));
    if (answer) {
        guint32 id = 0;
        g_variant_get(answer.get(), "(u)", &id);
        // The page closed it while Notify was pending, so it is taken down as soon as its id is
        // known.
        if (sending->closed) {
            withdraw(id);
        } else {
            // An id the service hands out again replaces what it named.
            forget(id);
            // operator[] creates the entry; std::map nodes do not move, so the weak pointer's
            // address stays valid.
            Shown& shown = service().shown[id];
            shown = {sending->notification, sending->window, 0};
            if (shown.window) g_object_add_weak_pointer(G_OBJECT(shown.window), reinterpret_cast<gpointer*>(&shown.window));
            shown.closed_handler =
                g_signal_connect(shown.notification.get(), "closed", G_CALLBACK(on_closed), GUINT_TO_POINTER(id));
        }
    }
}

gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data) {
    GDBusConnection* connection = bus();
    if (!connection) return FALSE;
    // The program name serves as the app icon and the desktop-entry hint.
    const char* identifier = g_get_prgname();
    const char* title = webkit_notification_get_title(notification);
    const char* body = webkit_notification_get_body(notification);
    const std::string text = content::notification_body(body ? body : "");
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // Actions are key and label pairs: the key "default" is labelled Open.
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "Open");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(identifier ? identifier : ""));
    // Arguments follow Notify's order: application name, replaced id 0 for a new notification,
    // icon, summary, body, actions, hints, and -1 for the service's default timeout.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", g_get_application_name(), 0u, identifier ? identifier : "",
                                         title ? title : "", text.c_str(), &actions, &hints, -1);
    // The reference keeps the notification alive until the reply arrives.
    auto* sending = new Sending{GObjectPtr<WebKitNotification>::ref(notification), static_cast<GtkWindow*>(data), false, 0};
    g_object_add_weak_pointer(G_OBJECT(sending->window), reinterpret_cast<gpointer*>(&sending->window));
    sending->closed_handler =
        g_signal_connect(notification, "closed", G_CALLBACK(on_closed_while_sending), sending);
    // The reply must be of type (u), the new id, for on_shown to read it.
    g_dbus_connection_call(connection, kName, kPath, kName, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_shown, sending);
    return TRUE;
}

}  // namespace

void install_notifications(GtkWindow* window, WebKitWebView* view) {
    // The window is passed as handler data and is not owned; each notification from this view goes
    // with it.
    g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), window);
}

}  // namespace corvanta::shell::gtk
