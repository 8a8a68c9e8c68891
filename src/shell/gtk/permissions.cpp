#include "shell/gtk/permissions.hpp"

#include <optional>
#include <string>

#include "content/browser_tab.hpp"
#include "shell/gtk/committed.hpp"

namespace corvanta::shell::gtk {
namespace {

// Shared by every window; the kinds a browser keeps in its profile are read from and written to file.
struct Memory {
    content::PermissionAnswers answers;
    std::string file;  // empty: nothing outlives the run
};

Memory& memory() {
    static Memory kept;
    return kept;
}

void remember(content::Permission kind, const std::string& origin, bool allowed) {
    Memory& m = memory();
    m.answers.set(kind, origin, allowed);
    if (m.file.empty() || !content::remembered_across_runs(kind)) return;
    const std::string text = m.answers.remembered_text();
    GError* error = nullptr;
    if (!g_file_set_contents(m.file.c_str(), text.data(), static_cast<gssize>(text.size()), &error)) {
        g_warning("cannot remember a permission answer: %s", error->message);
        g_error_free(error);
    }
}

// What the request asks for; none for requests refused without asking.
std::optional<content::Permission> kind_of(WebKitPermissionRequest* request) {
    using content::Permission;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        if (webkit_user_media_permission_is_for_display_device(media)) return Permission::Screen;
        const bool audio = webkit_user_media_permission_is_for_audio_device(media);
        const bool video = webkit_user_media_permission_is_for_video_device(media);
        if (audio && video) return Permission::MicrophoneAndCamera;
        return video ? Permission::Camera : Permission::Microphone;
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return Permission::Location;
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return Permission::Clipboard;
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return Permission::Notifications;
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return Permission::PointerLock;
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return Permission::StorageAccess;
    return std::nullopt;
}

struct Pending {
    WebKitPermissionRequest* request;  // owned reference
    content::Permission kind;
    std::string origin;
    bool answered = false;
};

void on_response(GtkDialog* dialog, int response, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    const bool allowed = response == GTK_RESPONSE_ACCEPT;
    // A dismissed prompt is no answer: ask again next time, refuse this once.
    if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) remember(pending->kind, pending->origin, allowed);
    allowed ? webkit_permission_request_allow(pending->request) : webkit_permission_request_deny(pending->request);
    pending->answered = true;
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Also reached when the window goes away with the prompt open: an unanswered request is refused.
void on_prompt_destroy(GtkWidget*, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    if (!pending->answered) webkit_permission_request_deny(pending->request);
    g_object_unref(pending->request);
    delete pending;
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
    auto* window = static_cast<GtkWindow*>(data);
    // Asked for the document that asks, never for a navigation still pending.
    const auto origin = content::permission_origin(committed_document(view));
    if (origin && WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        memory().answers.devices_visible(*origin) ? webkit_permission_request_allow(request)
                                                  : webkit_permission_request_deny(request);
        return TRUE;
    }
    const auto kind = kind_of(request);
    if (!kind || !origin) {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    if (auto known = memory().answers.find(*kind, *origin)) {
        *known ? webkit_permission_request_allow(request) : webkit_permission_request_deny(request);
        return TRUE;
    }
    const std::string purpose(content::permission_purpose(*kind));
    GtkWidget* dialog = gtk_message_dialog_new(window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s wants to %s",
                                               origin->c_str(), purpose.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Permission request");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Block", GTK_RESPONSE_REJECT, "_Allow", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    auto* pending = new Pending{WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), *kind, *origin};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_prompt_destroy), pending);
    gtk_widget_show(dialog);
    return TRUE;
}

GList* security_origins(content::Permission kind, bool allowed) {
    GList* list = nullptr;
    for (const std::string& origin : memory().answers.origins(kind, allowed))
        list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
    return list;
}

// Pages read Notification.permission from these before they ask.
void on_initialize_notification_permissions(WebKitWebContext* context, gpointer) {
    GList* allowed = security_origins(content::Permission::Notifications, true);
    GList* blocked = security_origins(content::Permission::Notifications, false);
    webkit_web_context_initialize_notification_permissions(context, allowed, blocked);
    g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
    g_list_free_full(blocked, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

}  // namespace

void remember_permissions(WebKitWebContext* context, const std::string& file) {
    Memory& m = memory();
    m.file = file;
    char* text = nullptr;
    gsize length = 0;
    if (g_file_get_contents(file.c_str(), &text, &length, nullptr)) {
        m.answers = content::PermissionAnswers::from_remembered_text({text, length});
        g_free(text);
    }
    g_signal_connect(context, "initialize-notification-permissions",
                     G_CALLBACK(on_initialize_notification_permissions), nullptr);
}

void install_permission_prompts(GtkWindow* window, WebKitWebView* view) {
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), window);
}

}  // namespace corvanta::shell::gtk
