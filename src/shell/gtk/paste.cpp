#include "shell/gtk/paste.hpp"

#include <string>

#include "bridge/page_drop.hpp"
#include "shell/gtk/committed.hpp"

namespace corvanta::shell::gtk {
namespace {

constexpr char kWorld[] = "corvanta-shell";

struct Paste {
    WebKitWebView* view;
    content::LocalAddress local;
};

// Holds the view while the clipboard answers.
struct Request {
    WebKitWebView* view;  // owned reference
    std::string document;  // the document the user pasted into
};

void engine_paste(WebKitWebView* view) { webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_PASTE); }

bool still_shown(const Request* request) { return committed_document(request->view) == request->document; }

void on_dispatched(GObject* source, GAsyncResult* result, gpointer) {
    auto* view = WEBKIT_WEB_VIEW(source);
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, nullptr);
    // A page that did not take the event gets the engine's paste, as a browser inserts the image then.
    if (value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value)) engine_paste(view);
    if (value) g_object_unref(value);
}

void on_image(GtkClipboard*, GtkSelectionData* selection, gpointer data) {
    auto* request = static_cast<Request*>(data);
    const guchar* raw = selection ? gtk_selection_data_get_data(selection) : nullptr;
    const int length = selection ? gtk_selection_data_get_length(selection) : -1;
    if (still_shown(request)) {
        if (raw && length > 0) {
            const std::string script = bridge::page_paste_script(
                {"image.png", "image/png", std::string(reinterpret_cast<const char*>(raw), static_cast<size_t>(length))});
            webkit_web_view_evaluate_javascript(request->view, script.c_str(), static_cast<gssize>(script.size()), kWorld,
                                                nullptr, nullptr, on_dispatched, nullptr);
        } else {
            engine_paste(request->view);
        }
    }
    g_object_unref(request->view);
    delete request;
}

GdkAtom png() { return gdk_atom_intern_static_string("image/png"); }

void on_targets(GtkClipboard* clipboard, GdkAtom* atoms, int count, gpointer data) {
    auto* request = static_cast<Request*>(data);
    bool image = false;
    for (int i = 0; i < count; ++i) image = image || atoms[i] == png();
    const bool text = atoms && gtk_targets_include_text(atoms, count);
    if (image && !text && still_shown(request)) {
        gtk_clipboard_request_contents(clipboard, png(), on_image, request);
        return;
    }
    if (still_shown(request)) engine_paste(request->view);
    g_object_unref(request->view);
    delete request;
}

gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
    auto* paste = static_cast<Paste*>(data);
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    const bool asked = ((event->keyval == GDK_KEY_v || event->keyval == GDK_KEY_V) && mods == GDK_CONTROL_MASK) ||
                       (event->keyval == GDK_KEY_Insert && mods == GDK_SHIFT_MASK);
    if (!asked || gtk_window_get_focus(GTK_WINDOW(widget)) != GTK_WIDGET(paste->view)) return FALSE;
    std::string document = committed_document(paste->view);
    if (paste->local.contains(document)) return FALSE;
    // What the clipboard holds is known only once its owner answers: the paste waits for it.
    auto* request = new Request{WEBKIT_WEB_VIEW(g_object_ref(paste->view)), std::move(document)};
    gtk_clipboard_request_targets(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_targets, request);
    return TRUE;
}

}  // namespace

void install_image_paste(GtkWindow* window, WebKitWebView* view, const content::LocalAddress& local) {
    g_signal_connect_data(window, "key-press-event", G_CALLBACK(on_key), new Paste{view, local},
                          [](gpointer p, GClosure*) { delete static_cast<Paste*>(p); }, GConnectFlags(0));
}

}  // namespace corvanta::shell::gtk
