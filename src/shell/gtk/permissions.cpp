#include "shell/gtk/permissions.hpp"

#include <map>
#include <string>
#include <utility>

#include "support/url.hpp"

namespace corvanta::shell::gtk {
namespace {

// (origin, what) -> allowed; kept for the run, shared by every window.
std::map<std::pair<std::string, std::string>, bool>& answers() {
    static std::map<std::pair<std::string, std::string>, bool> table;
    return table;
}

std::string site_of(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    auto parsed = uri ? url::parse(uri) : std::nullopt;
    if (!parsed || parsed->origin_is_opaque()) return uri ? uri : "this page";
    return parsed->origin();
}

// What the request asks for, in words for the prompt; empty for requests refused without asking.
std::string describe(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        if (webkit_user_media_permission_is_for_display_device(media)) return "share your screen";
        bool audio = webkit_user_media_permission_is_for_audio_device(media);
        bool video = webkit_user_media_permission_is_for_video_device(media);
        if (audio && video) return "use your microphone and camera";
        return video ? "use your camera" : "use your microphone";
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return "know your location";
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return "read your clipboard";
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return "show notifications";
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return "hide and lock your mouse pointer";
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return "use its stored data on other sites";
    return {};
}

struct Pending {
    WebKitPermissionRequest* request;  // owned reference
    std::pair<std::string, std::string> key;
    bool answered = false;
};

void on_response(GtkDialog* dialog, int response, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    const bool allowed = response == GTK_RESPONSE_ACCEPT;
    // A dismissed prompt is no answer: ask again next time, refuse this once.
    if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) answers()[pending->key] = allowed;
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
    const std::string site = site_of(view);
    // Device labels follow the media answer: known only once the user allowed microphone or camera.
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        bool granted = false;
        for (const auto& [key, allowed] : answers())
            if (key.first == site && allowed && key.second.find("microphone") != std::string::npos) granted = true;
        for (const auto& [key, allowed] : answers())
            if (key.first == site && allowed && key.second.find("camera") != std::string::npos) granted = true;
        granted ? webkit_permission_request_allow(request) : webkit_permission_request_deny(request);
        return TRUE;
    }
    const std::string what = describe(request);
    if (what.empty()) {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    auto key = std::make_pair(site, what);
    if (auto known = answers().find(key); known != answers().end()) {
        known->second ? webkit_permission_request_allow(request) : webkit_permission_request_deny(request);
        return TRUE;
    }
    GtkWidget* dialog = gtk_message_dialog_new(window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s wants to %s",
                                               site.c_str(), what.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Permission request");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Block", GTK_RESPONSE_REJECT, "_Allow", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    auto* pending = new Pending{WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), key};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_prompt_destroy), pending);
    gtk_widget_show(dialog);
    return TRUE;
}

}  // namespace

void install_permission_prompts(GtkWindow* window, WebKitWebView* view) {
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), window);
}

}  // namespace corvanta::shell::gtk
