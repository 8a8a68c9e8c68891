/*
 * Answers a web view's permission requests: each request is mapped to a kind, and
 * content::permission_step decides from the remembered answers and the committed document whether
 * to allow, deny, or ask. Asking shows a modal dialog; its response answers the request and, when
 * content::remembers accepts the answer, records it. The Pending record of an open dialog is owned
 * by its response connection and refuses the request if freed unanswered. All windows share one
 * process-wide Memory; remember_permissions loads it from a file, sets that file for later writes,
 * and supplies remembered notification answers whenever the context initializes notification
 * permissions.
 */
#include "shell/gtk/permissions.hpp"

#include <optional>
#include <string>

#include "content/browser_tab.hpp"
#include "shell/gtk/committed.hpp"
#include "shell/gtk/gobject.hpp"

namespace corvanta::shell::gtk {
namespace {

// Shared by every window; the kinds a browser keeps in its profile are read from and written to file.
struct Memory {
    // Answers are keyed by kind and origin; a later answer for the same pair replaces the earlier
    // one.
    content::PermissionAnswers answers;
    std::string file;  // empty: nothing outlives the run
};

Memory& memory() {
    // Created on first use and shared by every window and the context handler.
    static Memory kept;
    return kept;
}

void remember(content::Permission kind, const std::string& origin, bool allowed) {
    Memory& m = memory();
    // The in-memory answer is always kept, even when the write below is skipped or fails.
    m.answers.set(kind, origin, allowed);
    if (m.file.empty() || !content::remembered_across_runs(kind)) return;
    // The whole remembered text is rewritten on each answer of a kind kept across runs; a failed
    // write only warns.
    const std::string text = m.answers.remembered_text();
    GErrorPtr error;
    if (!g_file_set_contents(m.file.c_str(), text.data(), static_cast<gssize>(text.size()), error.out()))
        g_warning("cannot remember a permission answer: %s", error->message);
}

// What the request asks for; none for requests refused without asking.
std::optional<content::Permission> kind_of(WebKitPermissionRequest* request) {
    using content::Permission;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        // Checked first, so a screen capture request counts as Screen even if it also asks for
        // audio.
        if (webkit_user_media_permission_is_for_display_device(media)) return Permission::Screen;
        const bool audio = webkit_user_media_permission_is_for_audio_device(media);
        const bool video = webkit_user_media_permission_is_for_video_device(media);
        if (audio && video) return Permission::MicrophoneAndCamera;
        // A request for audio only, or for neither audio nor video, counts as Microphone.
        return video ? Permission::Camera : Permission::Microphone;
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return Permission::Location;
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return Permission::Clipboard;
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return Permission::Notifications;
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return Permission::PointerLock;
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return Permission::StorageAccess;
    // Any other request type, device info among them, has no kind; permission_step is told about
    // device info separately.
    return std::nullopt;
}

void answer(WebKitPermissionRequest* request, bool allowed) {
    allowed ? webkit_permission_request_allow(request) : webkit_permission_request_deny(request);
}

struct Pending {
    // The reference keeps the request alive after the signal emission returns, until the dialog
    // answers.
    GObjectPtr<WebKitPermissionRequest> request;
    content::Permission kind;
    std::string origin;
    // Set only after the request is answered, so the destructor never answers it a second time.
    bool answered = false;

    // Also when the window goes away with the prompt open: an unanswered request is refused.
    ~Pending() {
        if (!answered) webkit_permission_request_deny(request.get());
    }
};

content::PromptAnswer prompt_answer(int response) {
    // Closing the prompt is no answer.
    if (response == GTK_RESPONSE_ACCEPT) return content::PromptAnswer::Allow;
    // Any other response, such as the dialog being closed from the window manager, is Dismissed.
    if (response == GTK_RESPONSE_REJECT) return content::PromptAnswer::Block;
    return content::PromptAnswer::Dismissed;
}

void on_response(GtkDialog* dialog, int response, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    const content::PromptAnswer given = prompt_answer(response);
    const bool allowed = given == content::PromptAnswer::Allow;
    // A dismissed prompt still refuses this request, since allowed is then false.
    if (content::remembers(given)) remember(pending->kind, pending->origin, allowed);
    answer(pending->request.get(), allowed);
    pending->answered = true;
    // Destroying the dialog drops the response connection, which deletes Pending; answered is
    // already true by then.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
    auto* window = static_cast<GtkWindow*>(data);
    const std::string document = committed_document(view);
    const auto kind = kind_of(request);
    switch (content::permission_step(memory().answers, kind, document,
                                     WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request))) {
        case content::PermissionStep::Allow: answer(request, true); return TRUE;
        case content::PermissionStep::Deny: answer(request, false); return TRUE;
        case content::PermissionStep::Ask: break;
    }
    // The origin falls back to empty text; Pending keeps the same origin the dialog names, so a
    // remembered answer is keyed by what the user was shown.
    const std::string origin = content::permission_origin(document).value_or("");
    const std::string purpose(content::permission_purpose(*kind));
    // With destroy-with-parent, closing the window destroys the dialog, which frees Pending
    // unanswered and so refuses the request.
    GtkWidget* dialog = gtk_message_dialog_new(window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s wants to %s",
                                               origin.c_str(), purpose.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Permission request");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Block", GTK_RESPONSE_REJECT, "_Allow", GTK_RESPONSE_ACCEPT, nullptr);
    // Pressing Enter without choosing a button blocks.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response),
                          new Pending{GObjectPtr<WebKitPermissionRequest>::ref(request), *kind, origin},
                          [](gpointer p, GClosure*) { delete static_cast<Pending*>(p); }, GConnectFlags(0));
    gtk_widget_show(dialog);
    // TRUE claims the request; its answer arrives later in on_response.
    return TRUE;
}

// Owns a GList of security origins built from the remembered answers, freed with their references
// when it goes out of scope.
struct SecurityOrigins {
    GList* list = nullptr;
    SecurityOrigins(content::Permission kind, bool allowed) {
        for (const std::string& origin : memory().answers.origins(kind, allowed))
            list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
    }
    SecurityOrigins(const SecurityOrigins&) = delete;
    SecurityOrigins& operator=(const SecurityOrigins&) = delete;
    ~SecurityOrigins() { g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref)); }
};

// Pages read Notification.permission from these before they ask.
void on_initialize_notification_permissions(WebKitWebContext* context, gpointer) {
    const SecurityOrigins allowed(content::Permission::Notifications, true);
    const SecurityOrigins blocked(content::Permission::Notifications, false);
    // Both lists are freed once this call returns.
    webkit_web_context_initialize_notification_permissions(context, allowed.list, blocked.list);
}

}  // namespace

void remember_permissions(WebKitWebContext* context, const std::string& file) {
    Memory& m = memory();
    m.file = file;
    char* raw = nullptr;
    gsize length = 0;
    // A missing or unreadable file leaves the answers empty, but the file is still set, so the
    // first remembered answer creates it.
    if (g_file_get_contents(file.c_str(), &raw, &length, nullptr)) {
        const GCharPtr text(raw);
        // The text is passed with its explicit length, and GCharPtr frees the buffer afterwards.
        m.answers = content::PermissionAnswers::from_remembered_text({text.get(), length});
    }
    g_signal_connect(context, "initialize-notification-permissions",
                     G_CALLBACK(on_initialize_notification_permissions), nullptr);
}

void install_permission_prompts(GtkWindow* window, WebKitWebView* view) {
    // The window is the parent of the prompts; nothing is allocated for this connection.
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), window);
}

}  // namespace corvanta::shell::gtk
